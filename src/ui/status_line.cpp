#include "ui/status_line.h"

#include "platform/console/console.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace ui {

bool InsertModeOn() { return platform::InsertToggle(); }

void ShowStatusLine() {
  const int x = platform::WhereX();
  const int y = platform::WhereY();

  platform::GotoXY(1, 25);
  platform::Write(InsertModeOn() ? "Insert Active!" : "Insert Inactive!");
  platform::ClrEol();

  const uint8_t lines = State().System.DescLinesAllowed;
  platform::GotoXY(22, 25);
  platform::Write(IntToText(lines));
  platform::Write(" File Description Line");
  if (lines > 1) platform::Write("s");
  platform::Write(" allowed!");
  platform::ClrEol();

  platform::GotoXY(68, 25);
  platform::Write("ESC to abort");

  platform::GotoXY(x, y);
}

}  // namespace ui
