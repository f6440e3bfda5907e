/*
 * Runs a pass over chosen areas unattended, turning what the pass would show or ask into report
 * lines and fixed answers. A Session must be alive while ForEachArea runs: it redirects the
 * console, the questions and the pass events, and its destructor undoes that. Each area is
 * selected into ui::State(), opened in the report, worked on inside a fence, cleaned up and closed
 * in the report, so a pass that stops in one area leaves the next its turn.
 */
#include "shell/cli/area_run.h"

#include "builder/description_entry.h"
#include "listing/pass_events.h"
#include "listing/replace/replace_listing.h"
#include "listing/text_file/text_file.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/halt.h"
#include "shell/cli/board_config.h"
#include "shell/cli/error_text.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/questions.h"
#include "ui/text_helpers.h"

namespace shell::cli {

// The event sink keeps a reference to the report, and the masks and sources are handed on as
// pointers, so all three must outlive the Session. The old backend is saved before the quiet one
// replaces it.
Session::Session(Report& report, bool purge_missing, bool dry_run, const listing::FileMasks* masks,
                 const builder::DescriptionSources* sources)
    : previous(platform::GetConsoleBackend()) {
  platform::SetConsoleBackend(&console);
  platform::ResetConsole();
  ui::SetAnswerer([purge_missing](ui::Question question, std::string_view) {
    switch (question) {
      case ui::Question::PurgeMissing: return purge_missing ? 'Y' : 'N';
      case ui::Question::AddFile: return 'Y';
      case ui::Question::EraseFile: return 'N';
    }
    return 'N';
  });
  listing::SetPassEventSink([&report](const listing::PassEvent& event) { TellEvent(report, event); });
  listing::SetDryRun(dry_run);
  builder::SetTypingAllowed(false);
  listing::SetFileMasks(masks);
  builder::SetDescriptionSources(sources);
}

// Only the console returns to its earlier setting; the rest go to fixed defaults, so Sessions must
// not be nested. The backend is switched back before the console member it pointed to is
// destroyed.
Session::~Session() {
  builder::SetDescriptionSources(nullptr);
  listing::SetFileMasks(nullptr);
  builder::SetTypingAllowed(true);
  listing::SetDryRun(false);
  listing::SetPassEventSink({});
  ui::SetAnswerer({});
  platform::SetConsoleBackend(previous);
}

namespace {

namespace dos = platform::dos;

// A directory is there when a name can be looked up in it.
bool DirectoryExists(const std::string& dos_dir) {
  dos::SearchRec found;
  const uint16_t error = dos::FindFirst(dos_dir + "ZUVEDEV.BBS", dos::kAttrArchive, found);
  // File not found still proves the directory, as only the name was missing; any other error
  // counts as no directory.
  return error == dos::kOk || error == dos::kFileNotFound;
}

bool FileExists(const std::string& dos_path) {
  dos::SearchRec found;
  return dos::FindFirst(dos_path, dos::kAttrArchive | dos::kAttrReadOnly, found) == dos::kOk;
}

// What a stopped pass leaves behind goes, so the next area starts as the
// first did.
void CleanUpAfterArea(Session& session) {
  listing::CloseListingIn();
  listing::CloseListingOut();
  if (ui::PopupOpen()) ui::ClosePopup(1, 1);
  platform::ResetConsole();
  session.console.Forget();
  platform::dos::ChangeDir(ui::State().StartDir);
}

// A halt is reported against report.area.context as it stands at that moment, so work that keeps
// it up to date gets the path it had reached into the message. Exceptions of other types pass
// through.
void RunFenced(Report& report, const std::function<void()>& work) {
  try {
    work();
  } catch (const OperatorMessage& message) {
    TellStopped(report, message.text);
  } catch (const platform::HaltRequest& halt) {
    TellFailure(report, report.area.context,
                halt.runtime_error != 0 ? "stopped: " + ErrorText(static_cast<uint16_t>(halt.runtime_error))
                                        : std::string("stopped"));
  }
}

}  // namespace

void ForEachArea(Report& report, Session& session, const std::vector<ChosenArea>& areas,
                 const std::function<void()>& work) {
  for (const ChosenArea& chosen : areas) {
    std::string problem;
    if (!SelectArea(chosen.number, problem)) {
      BeginArea(report, chosen.number, chosen.by_number, "?", false, "KDFAREA.DAT");
      TellFailure(report, "KDFAREA.DAT", problem);
    } else {
      const ui::AreaRecord& record = ui::State().Area;
      BeginArea(report, chosen.number, chosen.by_number, record.AreaName, record.IsCdRom,
                ListingPathOf(chosen.number, record));
      RunFenced(report, work);
    }
    CleanUpAfterArea(session);
    EndArea(report);
  }
}

void ForEachArea(Report& report, Session& session, const std::vector<uint16_t>& areas,
                 const std::function<void()>& work) {
  std::vector<ChosenArea> chosen;
  for (uint16_t number : areas) chosen.push_back({number, true});
  ForEachArea(report, session, chosen, work);
}

bool AreaReady(Report& report, bool needs_listing) {
  const ui::ProgramState& state = ui::State();
  const std::string directory = ui::NormalizeDir(state.Area.AreaPath);
  if (!DirectoryExists(directory)) {
    if (report.area.by_number) {
      TellFailure(report, directory, "directory missing");
    } else {
      TellPassedOver(report, PassedOver::DirectoryMissing);
    }
    return false;
  }
  // The listing is looked for at report.area.context, which must hold its path by now.
  if (needs_listing && !report.area.by_number && !FileExists(report.area.context)) {
    TellPassedOver(report, PassedOver::NoListing);
    return false;
  }
  return true;
}

}  // namespace shell::cli
