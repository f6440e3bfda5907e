#pragma once
// What a run without a screen reports: one line per entry or file that
// changes or needs attention, its status word first (ADDED, SKIPPED,
// PURGED, MISSING, SIZE, DATE, SORTED, ENDS, BLANKS, TAIL, REWRITTEN,
// ERROR, UNREADABLE) and the area's
// number next; with --verbose also CHECKED and EXCLUDED for every file
// looked at or left out; then a summary line per area beginning with AREA.
// Each line has its JSON object beside it (the man page documents the
// fields). While a long pass runs and standard error is a terminal, a
// progress bar is drawn there.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/description_list.h"
#include "listing/pass_events.h"
#include "shell/cli/json.h"
#include "shell/cli/output.h"

namespace shell::cli {

struct ProgressBar {
  bool enabled = false;
  std::string label;
  uint32_t total = 0;
  uint32_t done = 0;
  bool shown = false;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point drawn;
};

// Why an area chosen by a word or a pattern was passed over.
enum class PassedOver { No, NoListing, DirectoryMissing };

struct ReportLine {
  LineKind kind = LineKind::Change;
  std::string text;  // CP437
  std::string json;
};

// The counts and lines of the area being worked on.
struct AreaTally {
  uint16_t number = 0;
  std::string name;
  bool cd_rom = false;
  bool by_number = false;
  std::string listing;  // the DOS path of its listing
  std::string context;  // the file a stopped pass's message is about
  std::vector<ReportLine> lines;
  uint32_t checked = 0, purged = 0, missing = 0, sizes = 0, dates = 0;
  uint32_t files = 0, added = 0, skipped = 0, sorted = 0, excluded = 0, unreadable = 0;
  uint32_t invisible = 0;  // host files whose names are no 8.3 names
  bool order_changed = false;
  // What a rewrite or an append changes besides entries.
  uint32_t line_ends = 0, blank_lines = 0;
  bool end_mark = false;    // a 1Ah ended the listing and goes
  uint32_t after_mark = 0;  // bytes after it, gone with it
  bool rewrite_known = false, rewritten = false;  // does the new copy differ in any byte
  PassedOver passed_over = PassedOver::No;
  std::string error_file;  // the first failure: the file it is about
  std::string error;       // and what failed; empty: none
  // undo: what comes back, told by the undo command before the area ends.
  uint32_t restored = 0, removed = 0, reverted = 0;
  uint32_t generation = 0;  // the generation put back
  uint32_t kept_as = 0;     // the generation now holding the listing it replaced
  std::string generation_told;  // "generation 7 of TIME (kept before sort, 3 entries)"
  bool order_restored = false, header_restored = false;
};

struct Report {
  Output output;
  std::string sort_by;     // name, date
  bool descending = false;
  bool dry_run = false;
  bool attention = false;  // some area failed or needs attention: exit code 1
  AreaTally area;
  ProgressBar progress;
};

// "by name, ascending"
std::string SortOrder(const Report& report);

void BeginArea(Report& report, uint16_t number, bool by_number, std::string_view name, bool cd_rom,
               std::string_view listing);
// Expected items of the pass (entries or files), when a bar may be drawn.
void ExpectItems(Report& report, uint32_t items);
void TellEvent(Report& report, const listing::PassEvent& event);
// The pass stopped at a message for the operator.
void TellStopped(Report& report, std::string_view message);
void TellFailure(Report& report, std::string_view file, std::string_view what);
void TellPassedOver(Report& report, PassedOver why);
// Lines of a list of descriptions the run could not use; `area` false for
// the list the command line names, told before the first area.
void TellUnreadable(Report& report, bool area, std::string_view file_shown,
                    const std::vector<builder::ListProblem>& problems);
// Prints the area's lines and its summary.
void EndArea(Report& report);

}  // namespace shell::cli
