#include <string>

#include "listing/sort_pass.h"
#include "shell/area_picker.h"
#include "shell/cli/area_run.h"
#include "shell/cli/cli_commands.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace shell::cli {

int SortCommand(CliIo& io, const std::vector<uint16_t>& areas, const SortOptions& options) {
  Report report;
  report.io = &io;
  report.command = "sort";
  report.dry_run = options.dry_run;
  report.sort_order = std::string(options.by_date ? "by date" : "by name") +
                      (options.descending ? ", descending" : ", ascending");
  Session session(report, false, options.dry_run);
  ForEachArea(report, session, areas, [&] {
    const ui::ProgramState& state = ui::State();
    report.area.context = ui::NormalizeDir(state.CurrentAreaPath) + state.ListingName;
    ui::ClearWorkArea();
    if (!CheckDiskSpace()) return;
    listing::SortListing(!options.by_date, options.by_date, !options.descending);
  });
  return report.attention ? 1 : 0;
}

}  // namespace shell::cli
