/*
 * Takes the interactive program from its start to its closing screen. CheckStartingPlace has to
 * pass before RunProgram takes the screen; RunProgram then loads the configuration, draws the
 * fixed panels and stays in the main menu until the end.
 */
#include "shell/program.h"

#include "listing/history/journal.h"
#include "listing/text_file/text_file.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/halt.h"
#include "shell/config_files.h"
#include "shell/notices.h"
#include "shell/screens.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/status_line.h"

namespace shell {

namespace dos = platform::dos;

namespace {

constexpr size_t kStartDirMax = 60;

std::string CurrentDirectoryWithDrive() {
  std::string dir;
  dos::GetCurrentDir(0, dir);
  // Drive 0 becomes A, so drive 2 with directory BOARD gives "C:\BOARD".
  return std::string(1, static_cast<char>('A' + dos::CurrentDrive())) + ":\\" + dir;
}

}  // namespace

std::string CheckStartingPlace() {
  std::string problem = dos::ResetDos();
  if (!problem.empty()) return problem;
  std::string start = CurrentDirectoryWithDrive();
  // RunProgram cuts StartDir to this length, and a cut path would name another directory; exactly
  // 60 characters still pass.
  if (start.size() > kStartDirMax) {
    return "the working directory " + start + " is longer than the " +
           std::to_string(kStartDirMax) +
           " characters the program can return to; start it in a shorter board directory "
           "or map a drive closer to it in ROZODEDU_DRIVES";
  }
  return {};
}

void ExitHandler() {
  listing::CloseListingIn();
  listing::CloseListingOut();
  DrawClosingScreen();
}

void RunProgram() {
  // Set before the configuration is read, because a failed reader halts the program from within.
  platform::SetExitHandler(&ExitHandler);
  dos::SetRecordFileMode(dos::kReadWriteDenyNone);
  // Ctrl-Break never reaches the program: the terminal is in raw mode.
  ui::State().StartDir = ui::Cut(CurrentDirectoryWithDrive(), kStartDirMax);
  listing::StartJournal(listing::JournalMode::Menu);
  ForgetNotices();
  platform::TextColor(7);
  platform::TextBackground(0);
  platform::ClrScr();
  DrawBanner();
  ReadNodeRecord();
  // Needs the path from the node record, and the conversion panel in turn needs this record; keep
  // the order.
  ReadSystemRecord();
  DrawConversionPanel();
  CountAreas();
  ui::ShowStatusLine();
  ui::ClearWorkArea();
  MainMenu();
  platform::Halt(0);
}

}  // namespace shell
