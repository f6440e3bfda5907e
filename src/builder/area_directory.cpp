/*
 * Makes sure the directory in CurrentAreaPath can be entered, offering to create it when it
 * cannot. EnsureAreaDirectory moves to the path's drive, tries the directory, then puts the drive
 * and the start directory back. It cuts state.CurrentAreaPath down as it goes, so the caller has
 * to set that path again before using it.
 */
#include "builder/area_directory.h"

#include <cctype>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/invisible_names.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace builder {

namespace dos = platform::dos;

namespace {

bool BeginsWithDrive(const std::string& path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Keys typed ahead are thrown away, so only one pressed after the question appears can answer it.
char ReadUpperKey() {
  ui::DiscardWaitingKeys();
  return ui::UpperCaseChar(platform::ReadKey());
}

// A configured path that is no DOS path with a drive: nothing is touched.
void TellPathHasNoDrive() {
  ui::OpenPopup(19, 12, 65, 18, 4, "Error");
  platform::WriteAt(3, 2, "Configured path has no drive letter!\a");
  platform::WriteAt(3, 4, "Press your favorite key to abort operation!");
  ui::WaitForFreshKey();
  ui::ClosePopup(1, 9);
}

bool OfferToCreate() {
  ui::OpenPopup(19, 12, 65, 18, 4, "Error");
  platform::WriteAt(3, 2, "Configured download path does not exist!\a");
  platform::WriteAt(6, 4, "Create configured directory? [Y/n] ");
  char key = ReadUpperKey();
  ui::ClosePopup(1, 9);
  // Enter or any other key counts as yes.
  return key != 'N' && key != platform::kEsc;
}

void TellCreateFailed() {
  ui::OpenPopup(17, 12, 67, 18, 5, "Error");
  platform::WriteAt(5, 2, "Unable to create configured directory!\a");
  platform::WriteAt(3, 4, "Press your favorite key to abort operation!");
  ui::WaitForFreshKey();
  ui::ClosePopup(1, 9);
}

}  // namespace

bool EnsureAreaDirectory() {
  ui::ProgramState& state = ui::State();
  if (!BeginsWithDrive(state.CurrentAreaPath)) {
    TellPathHasNoDrive();
    return false;
  }
  uint8_t drive = static_cast<uint8_t>(ui::DriveNumber(state.CurrentAreaPath) - 1);
  // The swap leaves the previous drive in `drive`, so each return below repeats the same call to
  // undo it.
  ui::SwapCurrentDrive(drive);
  state.CurrentAreaPath = state.CurrentAreaPath.substr(2);
  // "D:\FILES\UPLOAD\" becomes "\FILES\UPLOAD"; without its final backslash it would become
  // "\FILES", the last part being taken for a file name.
  size_t last_backslash = state.CurrentAreaPath.rfind('\\');
  state.CurrentAreaPath = last_backslash == std::string::npos
                              ? std::string()
                              : state.CurrentAreaPath.substr(0, last_backslash + 1);
  state.CurrentAreaPath = ui::StripTrailingBackslashes(state.CurrentAreaPath);
  const std::string& dir = state.CurrentAreaPath;

  // An empty path, left when there was no directory part, needs no test.
  if (!dir.empty() && dos::ChangeDir(dir) != dos::kOk) {
    if (!OfferToCreate()) {
      ui::SwapCurrentDrive(drive);
      return false;
    }
    if (dos::MakeDir(dir) != dos::kOk) {
      TellCreateFailed();
      ui::SwapCurrentDrive(drive);
      return false;
    }
  }
  ui::SwapCurrentDrive(drive);
  return dos::ChangeDir(state.StartDir) == dos::kOk;
}

uint32_t InvisibleFileCount(const std::string& dos_dir) {
  return dos::InvisibleNameCount(dos_dir);
}

}  // namespace builder
