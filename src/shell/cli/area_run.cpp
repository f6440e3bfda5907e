#include "shell/cli/area_run.h"

#include "builder/description_entry.h"
#include "listing/pass_events.h"
#include "listing/replace_listing.h"
#include "listing/text_file/text_file.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/halt.h"
#include "shell/cli/board_config.h"
#include "shell/cli/error_text.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/questions.h"

namespace shell::cli {

Session::Session(Report& report, bool purge_missing, bool dry_run)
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
}

Session::~Session() {
  builder::SetTypingAllowed(true);
  listing::SetDryRun(false);
  listing::SetPassEventSink({});
  ui::SetAnswerer({});
  platform::SetConsoleBackend(previous);
}

namespace {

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

void ForEachArea(Report& report, Session& session, const std::vector<uint16_t>& areas,
                 const std::function<void()>& work) {
  for (uint16_t number : areas) {
    std::string problem;
    if (!SelectArea(number, problem)) {
      BeginArea(report, number, "?", "KDFAREA.DAT");
      TellFailure(report, "KDFAREA.DAT", problem);
    } else {
      const ui::AreaRecord& record = ui::State().Area;
      BeginArea(report, number, record.AreaName, ListingPathOf(number, record));
      RunFenced(report, work);
    }
    CleanUpAfterArea(session);
    EndArea(report);
  }
}

}  // namespace shell::cli
