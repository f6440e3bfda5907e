#pragma once
// The commands of a run without a screen. Each returns its exit code: 0
// when every area went well, 1 when one failed or needs attention.
#include <cstdint>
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

// Exit code 2 when an area record cannot be read.
int AreasCommand(CliIo& io);
int VerifyCommand(CliIo& io, const std::vector<uint16_t>& areas, const VerifyOptions& options);
int SortCommand(CliIo& io, const std::vector<uint16_t>& areas, const SortOptions& options);
int AddCommand(CliIo& io, const std::vector<uint16_t>& areas, const AddOptions& options);

}  // namespace shell::cli
