/*
 * Checks the status line on row 25 of a headless screen: its wording, its colours and the cursor
 * afterwards. Each case starts from a new screen and a reset state, then sets the allowed lines
 * and the insert toggle before drawing, since the line is built from both.
 */
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "support/headless_screen.h"
#include "ui/program_state.h"

namespace {

using testing_support::HeadlessScreen;

TEST(StatusLine, InsertStateLinesAllowedAndEscHint) {
  struct Case {
    uint8_t lines;
    bool insert;
    std::string row;
  };
  const std::vector<Case> cases = {
      {0, false, "Insert Inactive!     0 File Description Line allowed!"},
      {1, true, "Insert Active!       1 File Description Line allowed!"},
      {2, false, "Insert Inactive!     2 File Description Lines allowed!"},
      {10, true, "Insert Active!       10 File Description Lines allowed!"},
      {255, false, "Insert Inactive!     255 File Description Lines allowed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.lines});
    HeadlessScreen screen;
    ui::ResetState();
    ui::State().System.DescLinesAllowed = c.lines;
    platform::SetInsertToggle(c.insert);
    EXPECT_EQ(ui::InsertModeOn(), c.insert);
    ui::ShowStatusLine();
    // The text is filled up to 67 characters and the hint adds 13, which makes the full row of 80.
    const std::string expected = c.row + std::string(67 - c.row.size(), ' ') + "ESC to abort ";
    EXPECT_EQ(screen.Row(25), expected);
  }
}

TEST(StatusLine, ClearsWhatWasThereAndPutsTheCursorBack) {
  HeadlessScreen screen;
  ui::ResetState();
  ui::State().System.DescLinesAllowed = 1;
  platform::GotoXY(1, 25);
  // The marks reach past the new text, so one left in the gap before the hint would show.
  platform::Write(std::string(79, '#'));
  // Background 1 and text colour 14 give the attribute checked below: 1 * 16 + 14 = 30, or 0x1E.
  platform::TextColor(14);
  platform::TextBackground(1);
  platform::GotoXY(33, 7);
  ui::ShowStatusLine();

  const std::string text = "Insert Inactive!     1 File Description Line allowed!";
  EXPECT_EQ(screen.Row(25), text + std::string(67 - text.size(), ' ') + "ESC to abort ");
  // In the colours that were current, the cleared cells too.
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(screen.Attr(x, 25), 0x1E) << x;
  EXPECT_EQ(screen.CursorX(), 33);
  EXPECT_EQ(screen.CursorY(), 7);
}

}  // namespace
