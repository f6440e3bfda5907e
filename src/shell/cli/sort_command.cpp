/*
 * Sorts the chosen areas' listings from the command line, with no menus: the options fill the
 * report and pick the SortListing arguments, and the report decides the exit code.
 */
#include <string>

#include "listing/sort_pass.h"
#include "shell/area_picker.h"
#include "shell/cli/area_run.h"
#include "shell/cli/cli_commands.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace shell::cli {

int SortCommand(Output& output, const std::vector<ChosenArea>& areas, const SortOptions& options) {
  Report report;
  report.output = output;
  report.output.command = "sort";
  report.dry_run = options.dry_run;
  report.sort_by = options.by_date ? "date" : "name";
  report.descending = options.descending;
  Session session(report, false, options.dry_run);
  ForEachArea(report, session, areas, [&] {
    const ui::ProgramState& state = ui::State();
    report.area.context = ui::NormalizeDir(state.CurrentAreaPath) + state.ListingName;
    if (!AreaReady(report, true)) return;
    ui::ClearWorkArea();
    if (!CheckDiskSpace()) return;
    // The arguments are by name, by date and ascending, so by_date and descending both set give
    // (false, true, false).
    listing::SortListing(!options.by_date, options.by_date, !options.descending);
  });
  // The report works on its own copy of output, so this flag has to be carried back.
  output.log_failed = report.output.log_failed;
  return report.attention || report.output.log_failed ? 1 : 0;
}

}  // namespace shell::cli
