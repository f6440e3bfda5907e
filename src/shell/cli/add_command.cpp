#include <string>

#include "builder/area_directory.h"
#include "builder/create_append.h"
#include "builder/description_sources.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/shared_access.h"
#include "platform/dos/dos.h"
#include "shell/cli/area_run.h"
#include "shell/cli/cli_commands.h"
#include "shell/cli/error_text.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace shell::cli {

namespace dos = platform::dos;

namespace {

// The files the walk will look at, for the progress bar.
uint32_t CountFiles(const std::string& dos_dir) {
  dos::SearchRec found;
  uint32_t files = 0;
  for (uint16_t error = dos::FindFirst(dos_dir + "*.*", dos::kAttrArchive, found); error == dos::kOk;
       error = dos::FindNext(found)) {
    ++files;
  }
  return files;
}

bool ListingIsThere(const std::string& path) {
  dos::SearchRec found;
  return dos::FindFirst(path, dos::kAttrArchive | dos::kAttrReadOnly, found) == dos::kOk;
}

}  // namespace

int AddCommand(Output& output, const std::vector<ChosenArea>& areas, const AddOptions& options) {
  Report report;
  report.output = output;
  report.output.command = "add";
  report.dry_run = options.dry_run;
  builder::DescriptionSources sources;
  sources.fallback = options.default_description;
  if (options.descriptions) {
    sources.given = &options.descriptions->list;
    TellUnreadable(report, false, options.descriptions->path, options.descriptions->problems);
  }
  builder::DescriptionList area_list;
  Session session(report, false, options.dry_run, &options.masks, &sources);
  ForEachArea(report, session, areas, [&] {
    ui::ProgramState& state = ui::State();
    // The existence test looks at the configured directory; it offers to
    // create a missing one, and with no operator to agree the area ends.
    report.area.context = state.CurrentAreaPath;
    if (!AreaReady(report, false)) return;
    if (!builder::EnsureAreaDirectory()) {
      TellFailure(report, state.StartDir, "cannot be made the current directory again");
      return;
    }
    const std::string files_dir = ui::NormalizeDir(state.Area.AreaPath);
    std::vector<builder::ListProblem> problems;
    area_list = builder::ReadAreaDescriptionList(files_dir, problems);
    TellUnreadable(report, true, files_dir + std::string(builder::kAreaListName), problems);
    sources.area = &area_list;

    state.CurrentAreaPath = ui::NormalizeDir(state.Area.IsCdRom ? state.Node.CdListPath : state.Area.AreaPath);
    const std::string listing_path = state.CurrentAreaPath + state.ListingName;
    report.area.context = listing_path;

    // The menu takes a listing it cannot open for one that is not there and
    // creates it; with no operator, a listing that is there is never lost.
    listing::BindShared(listing::ListingIn(), listing_path);
    const uint16_t open_error = listing::OpenForReading(listing::ListingIn());
    listing::ListingIdentity found = listing::NoListingRead();
    if (open_error == 0) listing::RecordIdentity(listing::ListingIn(), found);
    listing::CloseListingIn();
    if (open_error != 0 && ListingIsThere(listing_path)) {
      TellFailure(report, listing_path, "cannot open the listing: " + ErrorText(open_error));
      return;
    }
    const bool append = open_error == 0 && !options.create;
    ExpectItems(report, output.io->progress ? CountFiles(files_dir) : 0);
    builder::AddNewFiles({append, options.use_file_date, true, false, found});
    report.area.invisible = builder::InvisibleFileCount(state.Area.AreaPath);
  });
  output.log_failed = report.output.log_failed;
  return report.attention || report.output.log_failed ? 1 : 0;
}

}  // namespace shell::cli
