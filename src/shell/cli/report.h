#pragma once
// What a run without a screen prints: one line per entry or file that
// changes or needs attention, its status word first (ADDED, SKIPPED,
// PURGED, MISSING, SIZE, DATE, SORTED, ERROR) and the area's number next,
// then a summary line per area beginning with AREA. While a long pass runs
// and standard error is a terminal, a progress bar is drawn there.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "listing/pass_events.h"

namespace shell::cli {

struct CliIo {
  std::ostream& out;
  std::ostream& err;
  bool progress = false;  // standard error is a terminal
};

struct ProgressBar {
  bool enabled = false;
  std::string label;
  uint32_t total = 0;
  uint32_t done = 0;
  bool shown = false;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point drawn;
};

// The counts and lines of the area being worked on.
struct AreaTally {
  uint16_t number = 0;
  std::string name;
  std::string context;  // the file a stopped pass's message is about
  std::vector<std::string> lines;
  uint32_t checked = 0, purged = 0, missing = 0, sizes = 0, dates = 0;
  uint32_t files = 0, added = 0, skipped = 0, sorted = 0;
  bool order_changed = false;
  std::string error;  // the first failure, ready to print
  std::string note;   // added to the summary
  std::string summary;  // a command's own counts (undo)
};

struct Report {
  CliIo* io = nullptr;
  std::string command;       // verify, sort, add
  std::string sort_order;    // "by name, ascending"
  bool dry_run = false;
  bool attention = false;    // some area failed or needs attention: exit code 1
  AreaTally area;
  ProgressBar progress;
};

void BeginArea(Report& report, uint16_t number, std::string_view name, std::string_view context);
// Expected items of the pass (entries or files), when a bar may be drawn.
void ExpectItems(Report& report, uint32_t items);
void TellEvent(Report& report, const listing::PassEvent& event);
// The pass stopped at a message for the operator.
void TellStopped(Report& report, std::string_view message);
void TellFailure(Report& report, std::string_view file, std::string_view what);
// Prints the area's lines and its summary.
void EndArea(Report& report);

}  // namespace shell::cli
