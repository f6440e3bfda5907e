#pragma once
// The commands of a run without a screen. Each returns its exit code: 0
// when every area went well, 1 when one failed or needs attention.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/description_list.h"
#include "listing/file_masks.h"
#include "shell/cli/area_selection.h"
#include "shell/cli/output.h"

namespace shell::cli {

struct VerifyOptions {
  bool sizes = false;
  bool dates = false;
  bool use_file_date = false;  // with dates: the file's own date, else today's
  bool purge_missing = false;
  bool dry_run = false;
  listing::FileMasks masks;
};

struct SortOptions {
  bool by_date = false;  // else by name
  bool descending = false;
  bool dry_run = false;
};

// The list --descriptions names, read and taken apart before the run.
struct GivenDescriptions {
  std::string path;  // as given: a host path
  builder::DescriptionList list;
  std::vector<builder::ListProblem> problems;
};

struct AddOptions {
  bool create = false;
  bool use_file_date = true;
  bool dry_run = false;
  listing::FileMasks masks;
  std::string default_description;  // CP437; empty: none
  std::optional<GivenDescriptions> descriptions;
};

struct HistoryOptions {
  uint32_t limit = 10;  // the newest events shown per area
};

struct UndoOptions {
  std::optional<uint32_t> to;  // a generation's id; none: the newest that differs
  bool force = false;
  bool dry_run = false;
};

// Exit code 2 when an area record cannot be read.
int AreasCommand(Output& output);
int VerifyCommand(Output& output, const std::vector<ChosenArea>& areas, const VerifyOptions& options);
int SortCommand(Output& output, const std::vector<ChosenArea>& areas, const SortOptions& options);
int AddCommand(Output& output, const std::vector<ChosenArea>& areas, const AddOptions& options);
// Reads only; 1 when something on record cannot be read.
int HistoryCommand(Output& output, const std::vector<ChosenArea>& areas, const HistoryOptions& options);
// One area; 1 when refused, the generation is damaged or nothing is to be
// undone, 2 when more than one area is chosen.
int UndoCommand(Output& output, const std::vector<ChosenArea>& areas, const UndoOptions& options);

}  // namespace shell::cli
