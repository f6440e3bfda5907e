/*
 * Opens and closes popup boxes over a patterned screen and checks the cells, the window, the
 * colours, the cursor and the bell. Opening saves the rectangle under the box, draws a frame or
 * just clears the area, and sets the window to the part the caller may write in; closing puts the
 * saved cells back and resets window and colours. The saved box outlives a single test, which is
 * why the fixture closes one that was left open. A refused opening changes nothing on screen, and
 * closing after it restores nothing.
 */
#include "ui/popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "support/headless_screen.h"
#include "ui/program_state.h"
#include "screen_fixture.h"

namespace {

using testing_support::HeadlessScreen;
using ui_test::FillPattern;
using ui_test::SnapAttr;
using ui_test::SnapChar;
using ui_test::Snapshot;

constexpr uint8_t kTopLeft = 0xD5, kTopRight = 0xB8, kBottomLeft = 0xD4, kBottomRight = 0xBE;
constexpr uint8_t kHorizontal = 0xCD, kVertical = 0xB3;

// Text gives plain char, which may be signed; without the cast a byte such as 0xD5 could be
// negative and would not equal the uint8_t constants.
uint8_t Ch(const HeadlessScreen& screen, int x, int y) {
  return static_cast<uint8_t>(screen.Text(x, y, 1)[0]);
}

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetState();
    FillPattern();
  }
  void TearDown() override {
    if (ui::PopupOpen()) ui::ClosePopup(1, 1);
    // Lifts the limit, since a small one left behind would make openings in later tests fail.
    ui::SetPopupHeapLimitForTests(std::nullopt);
  }
  HeadlessScreen screen;
};

TEST_F(PopupTest, FrameStandsOneColumnInsideTheRightEdge) {
  const auto before = Snapshot();
  ui::OpenPopup(26, 10, 58, 15, 1, "Sort Order Menu");
  ASSERT_TRUE(ui::PopupOpen());

  // Corners and edges in white on blue; the right border is column 57.
  EXPECT_EQ(Ch(screen, 26, 10), kTopLeft);
  EXPECT_EQ(Ch(screen, 57, 10), kTopRight);
  EXPECT_EQ(Ch(screen, 26, 15), kBottomLeft);
  EXPECT_EQ(Ch(screen, 57, 15), kBottomRight);
  // Two characters on each side of the 15 in the title make 19, from column 28 to 46; the loop
  // below leaves those columns out.
  EXPECT_EQ(screen.Text(28, 10, 19), "[ Sort Order Menu ]");
  for (int x = 27; x <= 56; ++x) {
    if (x < 28 || x > 46) {
      EXPECT_EQ(Ch(screen, x, 10), kHorizontal) << x;
    }
    EXPECT_EQ(Ch(screen, x, 15), kHorizontal) << x;
  }
  for (int y = 11; y <= 14; ++y) {
    EXPECT_EQ(Ch(screen, 26, y), kVertical) << y;
    EXPECT_EQ(Ch(screen, 57, y), kVertical) << y;
    EXPECT_EQ(screen.Text(27, y, 30), std::string(30, ' ')) << y;
  }
  for (int y = 10; y <= 15; ++y) {
    for (int x = 26; x <= 57; ++x) EXPECT_EQ(screen.Attr(x, y), 0x1F) << x << "," << y;
  }

  // Column 58 is saved but keeps what was on screen; so does everything
  // outside the rectangle.
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const bool inside = x >= 26 && x <= 57 && y >= 10 && y <= 15;
      if (inside) continue;
      ASSERT_EQ(Ch(screen, x, y), SnapChar(before, x, y)) << x << "," << y;
      ASSERT_EQ(screen.Attr(x, y), SnapAttr(before, x, y)) << x << "," << y;
    }
  }

  // The caller writes into the interior less its rightmost column.
  EXPECT_EQ(platform::WindowLeft(), 27);
  EXPECT_EQ(platform::WindowRight(), 55);
  EXPECT_EQ(platform::WindowTop(), 11);
  EXPECT_EQ(platform::WindowBottom(), 14);
  EXPECT_EQ(screen.CursorX(), 27);
  EXPECT_EQ(screen.CursorY(), 11);
  EXPECT_EQ(platform::TextAttr(), 0x1F);
}

TEST_F(PopupTest, CloseRestoresEveryCellAndResetsWindowColoursCursor) {
  const auto before = Snapshot();
  // A window and colours other than the defaults show that closing resets to the full screen and
  // 0x07 instead of returning to what the caller had.
  platform::Window(5, 5, 40, 20);
  platform::TextColor(14);
  platform::TextBackground(2);
  ui::OpenPopup(16, 10, 66, 15, 4, "Insufficient Disk Space");
  platform::Write("written inside the box");
  platform::TextColor(12);
  ui::ClosePopup(3, 9);

  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(ui::PopupOpen());
  EXPECT_EQ(platform::WindowLeft(), 1);
  EXPECT_EQ(platform::WindowTop(), 1);
  EXPECT_EQ(platform::WindowRight(), 80);
  EXPECT_EQ(platform::WindowBottom(), 25);
  EXPECT_EQ(platform::TextAttr(), 0x07);
  EXPECT_EQ(screen.CursorX(), 3);
  EXPECT_EQ(screen.CursorY(), 9);
}

TEST_F(PopupTest, KeepTextColourKeepsTheLastTextColourOnBlack) {
  // With this on, closing resets only the background: the 14 set inside the box stays and gives
  // 0x0E, where the usual reset gives 0x07.
  ui::State().Node.KeepTextColour = true;
  ui::OpenPopup(20, 10, 64, 18, 1, "ZUVEDEV Sort");
  platform::TextColor(14);
  ui::ClosePopup(1, 1);
  EXPECT_EQ(platform::TextAttr(), 0x0E);

  ui::OpenPopup(20, 10, 64, 18, 1, "ZUVEDEV Sort");
  ui::ClosePopup(1, 1);
  EXPECT_EQ(platform::TextAttr(), 0x0F);  // the frame's white stays
}

// A title that is too long is dropped whole, not cut short, and the top edge then runs unbroken
// from corner to corner. Lengths 28 and 27 sit on either side of the limit.
TEST_F(PopupTest, TitleThatDoesNotFitIsLeftOutAndTheFrameIsWhole) {
  struct Case {
    size_t length;
    bool shown;
  };
  // Box 26..58: a title is shown while shorter than X2 - X1 - 4 = 28.
  for (const Case c : {Case{28, false}, Case{40, false}, Case{27, true}, Case{1, true}}) {
    SCOPED_TRACE(c.length);
    ui::OpenPopup(26, 10, 58, 15, 1, std::string(c.length, 'T'));
    if (c.shown) {
      EXPECT_EQ(screen.Text(28, 10, 2), "[ ");
      EXPECT_EQ(screen.Text(30, 10, static_cast<int>(c.length)), std::string(c.length, 'T'));
      EXPECT_EQ(screen.Text(30 + static_cast<int>(c.length), 10, 2), " ]");
    } else {
      EXPECT_EQ(Ch(screen, 26, 10), kTopLeft);
      for (int x = 27; x <= 56; ++x) EXPECT_EQ(Ch(screen, x, 10), kHorizontal) << x;
      EXPECT_EQ(Ch(screen, 57, 10), kTopRight);
    }
    ui::ClosePopup(1, 1);
  }
}

// Without a title the whole rectangle is the caller's: column X2 is cleared as well and the window
// spans 10 to 30, where a framed box of the same size would give 11 to 27. Colour 14 on background
// 2 is 0x2E.
TEST_F(PopupTest, EmptyTitleClearsInCurrentColoursWithoutFrame) {
  const auto before = Snapshot();
  platform::TextColor(14);
  platform::TextBackground(2);
  ui::OpenPopup(10, 5, 30, 12, 4, "");  // the background argument is not used
  for (int y = 5; y <= 12; ++y) {
    EXPECT_EQ(screen.Text(10, y, 21), std::string(21, ' ')) << y;
    for (int x = 10; x <= 30; ++x) EXPECT_EQ(screen.Attr(x, y), 0x2E) << x << "," << y;
    EXPECT_EQ(Ch(screen, 31, y), SnapChar(before, 31, y));
    EXPECT_EQ(Ch(screen, 9, y), SnapChar(before, 9, y));
  }
  EXPECT_EQ(platform::WindowLeft(), 10);
  EXPECT_EQ(platform::WindowRight(), 30);
  EXPECT_EQ(platform::WindowTop(), 5);
  EXPECT_EQ(platform::WindowBottom(), 12);
  EXPECT_EQ(screen.CursorX(), 10);
  EXPECT_EQ(screen.CursorY(), 5);
  EXPECT_EQ(platform::TextAttr(), 0x2E);
  ui::ClosePopup(1, 1);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(PopupTest, WholeScreenSaveAndRestore) {
  const auto before = Snapshot();
  platform::TextColor(7);
  platform::TextBackground(0);
  ui::OpenPopup(1, 1, 80, 25, 0, "");
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(screen.Row(y), std::string(80, ' ')) << y;
  platform::WriteLn("PKUNZIP output");
  ui::ClosePopup(4, 7);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(screen.CursorX(), 4);
  EXPECT_EQ(screen.CursorY(), 7);
}

TEST_F(PopupTest, SmallestBoxesHaveCornersOnlyAndOneCellSides) {
  const auto before = Snapshot();
  // The title limit is 12 - 10 - 4 = -2 here, so it has to work as a signed number; wrapped to
  // unsigned it would let even "T" through. The corners take columns 10 and 11, which leaves no
  // room for a horizontal piece.
  ui::OpenPopup(10, 5, 12, 8, 1, "T");  // X2 - X1 = 2: title cannot fit
  EXPECT_EQ(Ch(screen, 10, 5), kTopLeft);
  EXPECT_EQ(Ch(screen, 11, 5), kTopRight);
  EXPECT_EQ(Ch(screen, 10, 8), kBottomLeft);
  EXPECT_EQ(Ch(screen, 11, 8), kBottomRight);
  for (int y = 6; y <= 7; ++y) {
    EXPECT_EQ(Ch(screen, 10, y), kVertical);
    EXPECT_EQ(Ch(screen, 11, y), kVertical);
  }
  for (int y = 5; y <= 8; ++y) EXPECT_EQ(Ch(screen, 12, y), SnapChar(before, 12, y)) << y;
  ui::ClosePopup(1, 1);
  EXPECT_EQ(Snapshot(), before);

  ui::OpenPopup(10, 5, 20, 7, 1, "");  // Y2 - Y1 = 2 with a frame below
  ui::ClosePopup(1, 1);
  ui::OpenPopup(10, 5, 20, 7, 1, "A");
  EXPECT_EQ(Ch(screen, 10, 6), kVertical);
  EXPECT_EQ(Ch(screen, 19, 6), kVertical);
  EXPECT_EQ(Ch(screen, 10, 7), kBottomLeft);
  EXPECT_EQ(screen.Text(12, 5, 5), "[ A ]");
  ui::ClosePopup(1, 1);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(PopupTest, RefusedRectangleRingsOnceAndChangesNothing) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // Together with the smallest boxes these mark the limits: X2 up to 80, Y2 up to 25, and X2 - X1
  // and Y2 - Y1 at least 2.
  const std::vector<Case> refused = {
      {70, 10, 81, 15},  // past the right edge
      {10, 20, 30, 26},  // past the bottom
      {10, 10, 11, 15},  // too narrow
      {10, 10, 30, 11},  // too low
      {30, 10, 10, 15},  // reversed
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    FillPattern();
    platform::Window(5, 5, 60, 20);
    platform::GotoXY(3, 4);
    platform::TextColor(14);
    platform::TextBackground(2);
    const auto before = Snapshot();
    const unsigned bells = screen.Bells();

    // OpenBox reports 1 for a bad rectangle and stays silent; the single bell comes from
    // OpenPopup.
    EXPECT_EQ(ui::OpenBox(c.x1, c.y1, c.x2, c.y2, 1, "Title"), 1);
    ui::OpenPopup(c.x1, c.y1, c.x2, c.y2, 1, "Title");
    EXPECT_EQ(screen.Bells(), bells + 1);
    EXPECT_FALSE(ui::PopupOpen());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(platform::WindowLeft(), 5);
    EXPECT_EQ(platform::WindowBottom(), 20);
    // GotoXY counts within the window, while the screen's cursor is absolute: 3, 4 in a window
    // starting at 5, 5 is column 7, row 8.
    EXPECT_EQ(screen.CursorX(), 7);
    EXPECT_EQ(screen.CursorY(), 8);
    EXPECT_EQ(platform::TextAttr(), 0x2E);

    // The caller closes as usual: nothing is put back, the rest resets.
    ui::ClosePopup(2, 3);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(platform::WindowLeft(), 1);
    EXPECT_EQ(platform::WindowRight(), 80);
    EXPECT_EQ(platform::TextAttr(), 0x07);
    EXPECT_EQ(screen.CursorX(), 2);
    EXPECT_EQ(screen.CursorY(), 3);
  }
}

TEST_F(PopupTest, CloseAfterFailedOpenDoesNotRestoreAnEarlierBox) {
  ui::OpenPopup(26, 10, 58, 15, 1, "First");
  ui::ClosePopup(1, 1);
  const auto after_first = Snapshot();
  // The text written next lies inside the first box's rectangle. If that box's saved cells were
  // still held, closing would put them over the text.
  ui::OpenPopup(26, 10, 81, 15, 1, "Refused");
  platform::GotoXY(26, 12);
  platform::Write("drawn by the caller");
  const auto drawn = Snapshot();
  ui::ClosePopup(1, 1);
  EXPECT_EQ(Snapshot(), drawn);
  // Makes sure the text did change the screen; without that the comparison above would prove
  // nothing.
  EXPECT_NE(Snapshot(), after_first);
}

TEST_F(PopupTest, SaveSizeIsCheckedAgainstTheHeap) {
  // The whole screen takes 4 + 80 * 25 * 2 = 4,004 bytes.
  ui::SetPopupHeapLimitForTests(4003);
  EXPECT_EQ(ui::OpenBox(1, 1, 80, 25, 0, ""), 2);
  EXPECT_FALSE(ui::PopupOpen());
  ui::SetPopupHeapLimitForTests(4004);
  EXPECT_EQ(ui::OpenBox(1, 1, 80, 25, 0, ""), 0);
  ui::ClosePopup(1, 1);

  // A menu box: 33 x 6 cells.
  ui::SetPopupHeapLimitForTests(4 + 33 * 6 * 2 - 1);
  const auto before = Snapshot();
  const unsigned bells = screen.Bells();
  ui::OpenPopup(26, 10, 58, 15, 1, "Sort Order Menu");
  EXPECT_FALSE(ui::PopupOpen());
  EXPECT_EQ(screen.Bells(), bells + 1);
  EXPECT_EQ(Snapshot(), before);

  ui::SetPopupHeapLimitForTests(std::nullopt);
  // This box stays open; TearDown closes it.
  EXPECT_EQ(ui::OpenBox(1, 1, 80, 25, 0, ""), 0);
}

TEST_F(PopupTest, ClearWorkAreaLeavesBannerAndStatusLine) {
  const auto before = Snapshot();
  platform::TextColor(7);
  platform::TextBackground(1);
  platform::GotoXY(40, 12);
  // Rows 9 to 24 are blanked in the current attribute, 0x17 here, and the cursor goes from 40, 12
  // to 1, 1 with the window on the full screen.
  ui::ClearWorkArea();
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (y >= 9 && y <= 24) {
        ASSERT_EQ(Ch(screen, x, y), ' ') << x << "," << y;
        ASSERT_EQ(screen.Attr(x, y), 0x17) << x << "," << y;
      } else {
        ASSERT_EQ(Ch(screen, x, y), SnapChar(before, x, y)) << x << "," << y;
        ASSERT_EQ(screen.Attr(x, y), SnapAttr(before, x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 1);
  EXPECT_EQ(platform::WindowTop(), 1);
  EXPECT_EQ(platform::WindowBottom(), 25);
}

TEST(ItemColours, HighlightedNormalAndReset) {
  HeadlessScreen screen;
  struct Case {
    bool highlighted;
    uint8_t colour;
    uint8_t attr;
  };
  // A highlighted item is written in its colour on background 7, a normal one in 15 on its colour:
  // colour 1 gives 0x71 and 0x1F.
  for (const Case c : {Case{true, 1, 0x71}, Case{false, 1, 0x1F}, Case{false, 0, 0x0F}, Case{true, 4, 0x74}}) {
    ui::SetItemColours(c.highlighted, c.colour);
    EXPECT_EQ(platform::TextAttr(), c.attr) << c.highlighted << " " << int{c.colour};
  }
}

TEST(CursorShape, UnderlineOrHidden) {
  HeadlessScreen screen;
  ui::SetCursorVisible(false);
  EXPECT_FALSE(screen.CursorVisible());
  // Bit 5 of the start line, 0x20, switches the text cursor off on PC display adapters.
  EXPECT_EQ(platform::CursorStartLine(), 0x20);
  EXPECT_EQ(platform::CursorEndLine(), 0);
  ui::SetCursorVisible(true);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(platform::CursorStartLine(), 6);
  EXPECT_EQ(platform::CursorEndLine(), 7);
}

// Monochrome text cells are 14 lines high, against 8 in the colour numbering, so the two bottom
// lines are 12 and 13 instead of 6 and 7.
TEST(CursorShape, MonochromeUnderlineIsLower) {
  HeadlessScreen screen;
  screen.backend().SetMonochrome(true);
  ui::SetCursorVisible(false);
  EXPECT_FALSE(screen.CursorVisible());
  ui::SetCursorVisible(true);
  EXPECT_EQ(platform::CursorStartLine(), 12);
  EXPECT_EQ(platform::CursorEndLine(), 13);
}

TEST(TextScreen, DetectedOnEveryOpening) {
  HeadlessScreen screen;
  ui::ResetState();
  ui::DetectTextScreen();
  EXPECT_FALSE(ui::IsMonochrome());
  // The adapter changes after the first detection. IsMonochrome can turn true only if OpenPopup
  // detects again; a value kept from before would stay false.
  screen.backend().SetMonochrome(true);
  ui::OpenPopup(26, 10, 58, 15, 1, "Mono");
  EXPECT_TRUE(ui::IsMonochrome());
  ui::ClosePopup(1, 1);
}

}  // namespace
