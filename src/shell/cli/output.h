#pragma once
// Where the lines of a run go. Standard output gets the report, as text or
// as one JSON object a line, filtered by --quiet (changes and problems
// only) and --verbose (every file looked at too). Problems also go to
// standard error, always as plain text, so that cron's mail on output to
// standard error brings them. --log appends every line standard output
// gets, each with its local time stamp and the command, one append-mode
// write a line.
#include <ostream>
#include <string>
#include <string_view>

namespace shell::cli {

struct CliIo {
  std::ostream& out;
  std::ostream& err;
  bool progress = false;  // standard error is a terminal
};

enum class Verbosity { Quiet, Normal, Verbose };

struct OutputOptions {
  Verbosity verbosity = Verbosity::Normal;
  bool json = false;
  std::string log_path;  // a host path; empty: no log
};

enum class LineKind {
  Detail,          // a file looked at, a file left out on purpose: --verbose only
  Change,          // an entry or file that changed
  Problem,         // ERROR, MISSING, SKIPPED, UNREADABLE: also to standard error
  Summary,         // an area's summary: not under --quiet
  ProblemSummary,  // the summary of an area that failed or needs attention: also to standard error
};

struct Output {
  CliIo* io = nullptr;
  OutputOptions options;
  std::string command;      // verify, sort, add: the log names it
  bool log_failed = false;  // the log could not be written: told once, the run needs attention
};

// One line: its text (CP437, written as UTF-8) and its JSON object.
void Emit(Output& output, LineKind kind, std::string_view text_cp437, std::string_view json);

}  // namespace shell::cli
