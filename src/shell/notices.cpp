/*
 * Tells the operator about journal and settings trouble in a timed popup that needs no key.
 * Journal trouble is asked for on every call, while settings problems are told once until
 * ForgetNotices resets the flag.
 */
#include "shell/notices.h"

#include <string>
#include <string_view>

#include "listing/history/journal.h"
#include "platform/console/console.h"
#include "ui/popup.h"
#include "ui/settings.h"

namespace shell {

namespace {

constexpr int kTextWidth = 63;
constexpr unsigned kShownFor = 3000;
bool settings_told = false;

void ShowNotice(std::string_view headline, std::string_view detail, std::string_view consequence) {
  ui::OpenPopup(6, 10, 74, 17, 4, "Notice");
  platform::WriteAt(3, 2, headline);
  platform::WriteChar(platform::kBell);
  // Only the detail is cut, as its length is not known beforehand; the other two texts are fixed
  // and short.
  platform::WriteAt(3, 3, detail.substr(0, kTextWidth));
  platform::WriteAt(3, 5, consequence);
  platform::Delay(kShownFor);
  ui::ClosePopup(1, 1);
}

}  // namespace

void ForgetNotices() { settings_told = false; }

void TellNoticesOnce() {
  const std::string trouble = listing::TakeJournalTrouble();
  if (!trouble.empty()) {
    ShowNotice("Unable to write the journal of changes!", trouble, "The work goes on, but is not on record.");
  }
  const ui::Settings& settings = ui::CurrentSettings();
  if (!settings_told && !settings.problems.empty()) {
    // Set before showing, so later calls skip it. Only the first problem is shown, however many
    // there are.
    settings_told = true;
    ShowNotice("Unable to read all of .rozodedu/settings!", settings.problems.front(),
               "What cannot be read keeps its default.");
  }
}

}  // namespace shell
