#pragma once
// export: the areas' listings published as one file list, the bulletin,
// a web page or a JSON document, to standard output or to a host file
// that is replaced whole.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_file_replacement.h"
#include "shell/cli/export/export_writers.h"
#include "shell/cli/area_selection.h"
#include "shell/cli/report.h"

namespace shell::cli {

struct ExportOptions {
  ExportFormat format = ExportFormat::Text;
  std::optional<int> new_days;  // only entries dated today minus this many days or later
  std::string output;           // a host path; empty for standard output
};

constexpr int kMaxNewDays = 99999;

// text, html or json; text for anything else.
ExportFormat ExportFormatNamed(std::string_view name);

// Where the document goes.
struct ExportOutput {
  std::ostream* stream = nullptr;  // without --output
  bool to_file = false;
  platform::host_files::Replacement file;
};

// With --output, makes the new file beside it at once, so that a path that
// cannot be written is refused before anything is read. False after
// telling why on standard error.
bool OpenExportOutput(const ExportOptions& options, CliIo& io, ExportOutput& output);

// 0 when every area was exported; 1 when an area's listing could not be
// read (it is left out, and said so) or the output could not be written
// (a file given with --output then keeps what it held). An area chosen by
// a word or a pattern that has no listing yet is passed over quietly.
int ExportCommand(CliIo& io, const std::vector<ChosenArea>& areas, const ExportOptions& options,
                  ExportOutput& output);

}  // namespace shell::cli
