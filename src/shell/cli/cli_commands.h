#pragma once
// The commands of a run without a screen. Each returns its exit code: 0
// when every area went well, 1 when one failed or needs attention.
#include <cstdint>
#include <optional>
#include <vector>

#include "shell/cli/report.h"

namespace shell::cli {

struct VerifyOptions {
  bool sizes = false;
  bool dates = false;
  bool use_file_date = false;  // with dates: the file's own date, else today's
  bool purge_missing = false;
  bool dry_run = false;
};

struct SortOptions {
  bool by_date = false;  // else by name
  bool descending = false;
  bool dry_run = false;
};

struct AddOptions {
  bool create = false;
  bool use_file_date = true;
  bool dry_run = false;
};

struct HistoryOptions {
  uint32_t limit = 10;  // the newest events shown per area
  bool json = false;
};

struct UndoOptions {
  std::optional<uint32_t> to;  // a generation's id; none: the newest that differs
  bool force = false;
  bool dry_run = false;
};

// Exit code 2 when an area record cannot be read.
int AreasCommand(CliIo& io);
int VerifyCommand(CliIo& io, const std::vector<uint16_t>& areas, const VerifyOptions& options);
int SortCommand(CliIo& io, const std::vector<uint16_t>& areas, const SortOptions& options);
int AddCommand(CliIo& io, const std::vector<uint16_t>& areas, const AddOptions& options);
// Read only; 1 when something on record cannot be read.
int HistoryCommand(CliIo& io, const std::vector<uint16_t>& areas, const HistoryOptions& options);
// One area; 1 when refused, the generation is damaged or nothing is to be
// undone, 2 when more than one area is chosen.
int UndoCommand(CliIo& io, const std::vector<uint16_t>& areas, const UndoOptions& options);

}  // namespace shell::cli
