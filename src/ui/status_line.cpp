/*
 * Redraws row 25 from the insert toggle and the allowed line count, then puts the cursor back, so
 * a prompt can call it between keystrokes.
 */
#include "ui/status_line.h"

#include "platform/console/console.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace ui {

bool InsertModeOn() { return platform::InsertToggle(); }

void ShowStatusLine() {
  const int x = platform::WhereX();
  const int y = platform::WhereY();

  platform::WriteAt(1, 25, InsertModeOn() ? "Insert Active!" : "Insert Inactive!");
  platform::ClrEol();

  const uint8_t lines = State().System.DescLinesAllowed;
  platform::WriteAt(22, 25, IntToText(lines));
  platform::Write(" File Description Line");
  // Both 0 and 1 read "Line"; the s starts at 2.
  if (lines > 1) platform::Write("s");
  platform::Write(" allowed!");
  platform::ClrEol();

  platform::WriteAt(68, 25, "ESC to abort");

  platform::GotoXY(x, y);
}

}  // namespace ui
