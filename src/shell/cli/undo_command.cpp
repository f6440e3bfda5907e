/*
 * Puts one area's listing back to a kept generation. UndoListing does the work; the callback then
 * either reports its problem or copies the result into report.area.
 */
#include <string>

#include "listing/history/undo.h"
#include "shell/cli/area_run.h"
#include "shell/cli/cli_commands.h"

namespace shell::cli {

int UndoCommand(Output& output, const std::vector<ChosenArea>& areas, const UndoOptions& options) {
  // An empty list is refused just like a list of two, with exit code 2 and before any Session
  // exists.
  if (areas.size() != 1) {
    output.io->err << "rozodedu: undo takes one area, not " << areas.size()
                   << "\nRun 'rozodedu undo --help' for more.\n";
    return 2;
  }
  Report report;
  report.output = output;
  report.output.command = "undo";
  report.dry_run = options.dry_run;
  Session session(report, false, options.dry_run);
  ForEachArea(report, session, areas, [&] {
    const std::string listing_path = report.area.listing;
    const listing::UndoResult result =
        listing::UndoListing({listing_path, options.to, options.force, options.dry_run});
    if (result.outcome != listing::UndoOutcome::Done) {
      TellFailure(report, listing_path, result.problem);
      return;
    }
    AreaTally& area = report.area;
    const listing::GenerationInfo& generation = result.generation;
    area.generation = generation.id;
    area.kept_as = result.kept_id;
    // With id 3 and one entry the text starts "generation 3 of" and ends "1 entry)"; a count of 0
    // or 2 takes the plural.
    area.generation_told = "generation " + std::to_string(generation.id) + " of " + generation.time +
                           " (kept before " + generation.before_what + ", " + std::to_string(generation.entries) +
                           (generation.entries == 1 ? " entry)" : " entries)");
    area.order_restored = result.order_changes;
    area.header_restored = result.header_changes;
  });
  // Only this flag goes back to the caller; the command name set above stays in the report's copy.
  output.log_failed = report.output.log_failed;
  return report.attention || report.output.log_failed ? 1 : 0;
}

}  // namespace shell::cli
