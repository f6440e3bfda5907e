#include <string>

#include "listing/listing_format.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/shared_access.h"
#include "listing/verify_pass.h"
#include "shell/area_picker.h"
#include "shell/cli/area_run.h"
#include "shell/cli/cli_commands.h"
#include "ui/popup.h"
#include "ui/program_state.h"

namespace shell::cli {

namespace {

// The entries a pass over the listing will check, for the progress bar.
uint32_t CountEntries(const std::string& listing_path) {
  listing::TextFile file;
  listing::BindShared(file, listing_path);
  if (listing::OpenForReading(file) != 0) return 0;
  uint32_t entries = 0;
  std::string line;
  bool at_end = false;
  while (listing::AtEnd(file, at_end) == 0 && !at_end && listing::ReadLine(file, line) == 0) {
    if (listing::IsEntryLine(line)) ++entries;
  }
  listing::Close(file);
  return entries;
}

}  // namespace

int VerifyCommand(Output& output, const std::vector<ChosenArea>& areas, const VerifyOptions& options) {
  Report report;
  report.output = output;
  report.output.command = "verify";
  report.dry_run = options.dry_run;
  Session session(report, options.purge_missing, options.dry_run, &options.masks);
  ForEachArea(report, session, areas, [&] {
    ui::ProgramState& state = ui::State();
    // The pass joins the listing's name to the directory as configured.
    report.area.context = state.CurrentAreaPath + state.ListingName;
    // A directory that is not there (a disc not mounted) must not have
    // every entry purged as missing.
    if (!AreaReady(report, true)) return;
    ui::ClearWorkArea();
    if (!CheckDiskSpace()) return;
    state.UseFileDate = options.use_file_date;
    ExpectItems(report, output.io->progress ? CountEntries(report.area.context) : 0);
    listing::CheckListing(options.sizes, options.dates);
  });
  output.log_failed = report.output.log_failed;
  return report.attention || report.output.log_failed ? 1 : 0;
}

}  // namespace shell::cli
