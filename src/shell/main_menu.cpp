/*
 * Shows the main menu again after each command until the operator quits. RunBarMenu returns a
 * letter, the switch runs the matching command, and pending notices are told before the menu
 * returns.
 */
#include "platform/console/console.h"
#include "shell/commands.h"
#include "shell/notices.h"
#include "shell/program.h"
#include "ui/bar_menu.h"
#include "ui/popup.h"
#include "ui/program_state.h"

namespace shell {

namespace {

// The letters stand in item order, because Enter is turned into a letter by the item's position.
const ui::BarMenu kMainMenu{
    "Main Menu",
    5,
    {"  <C>reate/Append ZUVEDEV   ", "  <S>ort ZUVEDEV            ", "  <V>erify File Size        ",
     "  Set File <D>ate           ", "  <Q>uit                    "},
    "CSVDQ",
};

}  // namespace

void MainMenu() {
  ui::ProgramState& state = ui::State();
  bool quit_requested = false;
  while (!quit_requested) {
    state.MenuHighlight = {};
    state.MenuHighlight[1] = true;
    // Saved before the menu opens: RunBarMenu puts the cursor back here when it closes.
    state.MenuCursorX = static_cast<uint8_t>(platform::WhereX());
    state.MenuCursorY = static_cast<uint8_t>(platform::WhereY());
    ui::ClearWorkArea();
    switch (ui::RunBarMenu(kMainMenu, state.MenuHighlight)) {
      case 'C': CreateAppendCommand(); break;
      case 'S': SortListingCommand(); break;
      case 'V': VerifyFileSizeCommand(); break;
      case 'D': SetFileDateCommand(); break;
      // Both Q and Esc arrive here, and no notices are shown on the way out.
      default: quit_requested = true; break;
    }
    if (!quit_requested) TellNoticesOnce();
  }
}

}  // namespace shell
