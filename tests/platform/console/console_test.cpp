/*
 * Drives the console's free functions, such as Window, GotoXY, Write and ReadKey, against an
 * in-memory screen and checks the cells, colours, cursor and keys that result. The console keeps
 * its state outside any object, so the fixture's HeadlessScreen is the backend while a test runs,
 * and the tests count on the defaults at their start. Calls take coordinates relative to the
 * window, while the screen member reads back absolute ones, both counted from 1. Keys have to be
 * queued before the call that reads them. The last tests do without the fixture, to run with no
 * backend and to check the harness itself.
 */
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/console_backend.h"
#include "platform/console/cp437.h"
#include "platform/console/headless_console.h"
#include "support/headless_screen.h"

namespace {

using namespace platform;
using testing_support::HeadlessScreen;

// googletest builds a new fixture object for each test, so the screen is installed before the test
// body and taken away after it.
class ConsoleTest : public ::testing::Test {
 protected:
  // Dots everywhere, so that a test can see which cells a call touched.
  void FillScreen(char c) {
    // A cell is two bytes, the character at the even offset and its attribute at the odd one.
    // Storing them directly leaves the cursor, the window and the current attribute alone, which
    // Write would not.
    uint8_t* cells = VideoMemory();
    for (int i = 0; i < kScreenBytes; i += 2) {
      cells[i] = static_cast<uint8_t>(c);
      cells[i + 1] = 0x07;
    }
  }

  HeadlessScreen screen;
};

TEST_F(ConsoleTest, WindowHomesTheCursorAndCoordinatesAreRelativeToIt) {
  Window(10, 5, 20, 8);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(screen.CursorX(), 10);
  EXPECT_EQ(screen.CursorY(), 5);

  // The window's own corner is (1,1), so column 3 is 10 + 3 - 1 = 12 on the screen and row 2 is 5
  // + 2 - 1 = 6.
  GotoXY(3, 2);
  EXPECT_EQ(screen.CursorX(), 12);
  EXPECT_EQ(screen.CursorY(), 6);
  Write("x");
  EXPECT_EQ(screen.Text(12, 6, 1), "x");
  EXPECT_EQ(WhereX(), 4);
}

TEST_F(ConsoleTest, PositionsOutsideTheWindowAreIgnored) {
  Window(10, 5, 20, 8);  // 11 columns, 4 rows
  // Starting away from the corner makes a wrong move visible: if {0, 1} were clamped to the window
  // instead of ignored, the cursor would end at (1,1), not (2,2).
  GotoXY(2, 2);
  const int outside[][2] = {{0, 1}, {1, 0}, {12, 1}, {1, 5}, {-3, 2}, {11, 4}};
  for (const auto& pos : outside) {
    GotoXY(pos[0], pos[1]);
    // The last pair of the table is a valid position, 20 - 10 + 1 = 11 columns and 8 - 5 + 1 = 4
    // rows, and so catches a limit that is one too tight.
    if (pos[0] == 11 && pos[1] == 4) {
      // The bottom-right cell itself is inside.
      EXPECT_EQ(WhereX(), 11);
      EXPECT_EQ(WhereY(), 4);
      GotoXY(2, 2);
    } else {
      EXPECT_EQ(WhereX(), 2) << pos[0] << "," << pos[1];
      EXPECT_EQ(WhereY(), 2) << pos[0] << "," << pos[1];
    }
  }
}

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  Window(10, 5, 20, 8);
  GotoXY(3, 3);
  // In order: left and top below 1, right past 80, bottom past 25, left beyond right, top beyond
  // bottom.
  const int invalid[][4] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                            {1, 1, 80, 26}, {21, 5, 20, 8}, {10, 9, 20, 8}};
  for (const auto& w : invalid) {
    Window(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(WindowLeft(), 10);
    EXPECT_EQ(WindowTop(), 5);
    EXPECT_EQ(WindowRight(), 20);
    EXPECT_EQ(WindowBottom(), 8);
    EXPECT_EQ(WhereX(), 3);  // not homed either
  }
  Window(40, 12, 40, 12);  // one cell is a window
  EXPECT_EQ(screen.CursorX(), 40);
  EXPECT_EQ(screen.CursorY(), 12);
}

TEST_F(ConsoleTest, TextWrapsAtTheWindowsRightEdge) {
  FillScreen('.');
  Window(10, 5, 14, 7);
  Write("ABCDEFG");
  // Five letters fill columns 10 to 14 and the other two wrap to the next row. Reading starts at
  // column 9 and takes seven cells, so one untouched dot shows on either side of the window.
  EXPECT_EQ(screen.Text(9, 5, 7), ".ABCDE.");
  EXPECT_EQ(screen.Text(9, 6, 7), ".FG....");
  EXPECT_EQ(screen.CursorX(), 12);
  EXPECT_EQ(screen.CursorY(), 6);
}

TEST_F(ConsoleTest, WritingPastTheBottomScrollsOnlyTheWindow) {
  FillScreen('.');
  Window(10, 5, 14, 7);
  Write("1111122222333");
  // The colour changes in the middle of the bottom row. Thirteen characters have filled two rows
  // of five and three cells of the third, so columns 13 and 14 get 0x17 while 10 to 12 keep 0x07.
  TextBackground(1);
  Write("33");  // fills the bottom-right cell: the window scrolls at once
  EXPECT_EQ(screen.Text(9, 4, 7), ".......");
  EXPECT_EQ(screen.Text(9, 5, 7), ".22222.");
  EXPECT_EQ(screen.Text(9, 6, 7), ".33333.");
  EXPECT_EQ(screen.Text(9, 7, 7), ".     .");
  EXPECT_EQ(screen.Text(9, 8, 7), ".......");
  EXPECT_EQ(screen.Attr(10, 7), 0x17) << "the new row takes the current attribute";
  EXPECT_EQ(screen.Attr(10, 6), 0x07) << "the last two 3s moved up with their row";
  EXPECT_EQ(screen.Attr(14, 6), 0x17);
  EXPECT_EQ(screen.Attr(9, 7), 0x07);
  EXPECT_EQ(screen.CursorX(), 10);
  EXPECT_EQ(screen.CursorY(), 7);
}

TEST_F(ConsoleTest, LineFeedAtTheBottomScrollsAndKeepsTheColumn) {
  FillScreen('.');
  Window(10, 5, 17, 6);
  // A line feed moves down without returning to the left edge: ab takes window columns 1 and 2, cd
  // 3 and 4, ef 5 and 6. The second line feed comes on the last row, so it scrolls, and the cursor
  // ends in column 7.
  Write("ab\ncd\nef");
  EXPECT_EQ(screen.Text(9, 4, 10), "..........");
  EXPECT_EQ(screen.Text(9, 5, 10), "...cd.....");  // row 2 moved up as it was
  EXPECT_EQ(screen.Text(9, 6, 10), ".    ef  .");
  EXPECT_EQ(screen.Text(9, 7, 10), "..........");
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ConsoleTest, FullScreenScrollsWhenTheLastCellIsWritten) {
  GotoXY(1, 1);
  Write("top");
  GotoXY(80, 25);
  Write("z");
  // Writing the last cell scrolls at once, without waiting for another character: the text of row
  // 1 is gone and the z stands in row 24.
  EXPECT_EQ(screen.Text(1, 1, 3), "   ");
  EXPECT_EQ(screen.Text(80, 24, 1), "z");
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 25);
}

TEST_F(ConsoleTest, ControlCharacters) {
  struct Case {
    std::string text;
    std::string row;  // first 6 cells of the window's first row
    int x;            // cursor column in the window afterwards
    int y;
  };
  // In the second case C lands on row 2, in column 3, because the line feed kept the column. The
  // first row therefore still shows just AB, and the cursor is at (4,2).
  const Case cases[] = {
      {"AB\rC", "CB....", 2, 1},
      {"AB\nC", "AB....", 4, 2},
      {"AB\bC", "AC....", 3, 1},
      {"AB\b", "AB....", 2, 1},   // BS erases nothing
      {"\bX", "X.....", 2, 1},    // nothing left of the window's edge
      {"A\aB", "AB....", 3, 1},   // BEL draws nothing
      {"AB\r\n", "AB....", 1, 2},
  };
  for (const Case& c : cases) {
    FillScreen('.');
    Window(5, 3, 30, 10);
    Write(c.text);
    EXPECT_EQ(screen.Text(5, 3, 6), c.row) << c.text;
    // Column 4 lies just left of the window, where a backspace at the edge would land if it were
    // not held there.
    EXPECT_EQ(screen.Text(4, 3, 1), ".") << c.text;
    EXPECT_EQ(WhereX(), c.x) << c.text;
    EXPECT_EQ(WhereY(), c.y) << c.text;
  }
}

TEST_F(ConsoleTest, BellRingsTheBackend) {
  Write("\a\a");
  WriteChar(kBell);
  // The bell is counted twice over, by the backend when it is rung and by the console itself, and
  // both must agree.
  EXPECT_EQ(screen.Bells(), 3u);
  EXPECT_EQ(BellCount(), 3u);
  EXPECT_EQ(screen.Row(1), std::string(80, ' '));
}

TEST_F(ConsoleTest, EveryOtherByteIsDrawnAsAGlyph) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != kBell && b != kBackspace && b != kLineFeed && b != kReturn) all += static_cast<char>(b);
  }
  // These are 256 - 4 = 252 bytes, NUL among them: three full rows of 80 and 12 cells of the
  // fourth. That stays clear of the bottom, so nothing scrolls.
  Write(all);
  std::string shown;
  for (int y = 1; y <= 4; ++y) shown += screen.Row(y);
  EXPECT_EQ(shown.substr(0, all.size()), all);
}

TEST_F(ConsoleTest, WriteLnEndsTheLine) {
  Window(3, 2, 40, 10);
  GotoXY(5, 1);
  WriteLn("abc");
  WriteLn();
  // Window column 5 is screen column 3 + 5 - 1 = 7. The first WriteLn ends on window row 2 and the
  // empty one on row 3.
  EXPECT_EQ(screen.Text(7, 2, 3), "abc");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, ClrEolClearsToTheWindowsRightEdgeInTheCurrentAttribute) {
  FillScreen('x');
  Window(10, 5, 20, 8);
  GotoXY(4, 2);
  TextColor(14);
  TextBackground(4);
  ClrEol();
  // The cursor's cell is itself cleared: window column 4 is screen column 13, so the eight cells
  // 13 to 20 go blank and the x in column 21 stays.
  EXPECT_EQ(screen.Text(9, 6, 13), "xxxx        x");
  // The attribute holds the background in the high half and the text colour in the low half: 4 *
  // 16 + 14 = 0x4E.
  EXPECT_EQ(screen.Attr(13, 6), 0x4E);
  EXPECT_EQ(screen.Attr(20, 6), 0x4E);
  EXPECT_EQ(screen.Attr(21, 6), 0x07);
  EXPECT_EQ(screen.Attr(12, 6), 0x07);
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ConsoleTest, ClrScrClearsTheWindowAndHomes) {
  FillScreen('x');
  Window(10, 5, 20, 8);
  GotoXY(5, 3);
  TextBackground(1);
  ClrScr();
  EXPECT_EQ(screen.Text(9, 4, 13), "xxxxxxxxxxxxx");
  for (int y = 5; y <= 8; ++y) {
    EXPECT_EQ(screen.Text(9, y, 13), "x           x");
    EXPECT_EQ(screen.Attr(10, y), 0x17);
  }
  EXPECT_EQ(screen.Text(9, 9, 13), "xxxxxxxxxxxxx");
  EXPECT_EQ(screen.CursorX(), 10);
  EXPECT_EQ(screen.CursorY(), 5);
}

TEST_F(ConsoleTest, Colours) {
  EXPECT_EQ(TextAttr(), 0x07);
  TextColor(15);
  TextBackground(1);
  EXPECT_EQ(TextAttr(), 0x1F);
  TextBackground(9);  // only the low three bits count
  EXPECT_EQ(TextAttr(), 0x1F);
  TextColor(4);
  EXPECT_EQ(TextAttr(), 0x14);
  TextColor(0x84);  // the blink bit
  // Setting the text colour keeps the background: 0x10 from before, joined with 0x84, gives 0x94.
  EXPECT_EQ(TextAttr(), 0x94);
  SetTextAttr(0x71);
  Write("h");
  EXPECT_EQ(screen.Attr(1, 1), 0x71);
  EXPECT_EQ(screen.Text(1, 1, 1), "h");
}

TEST_F(ConsoleTest, ExtendedKeysComeAsZeroThenScanCode) {
  // The length is given because the string holds a NUL, at which a plain C string would end.
  screen.Keys(std::string("a\0H\x1b", 4));
  screen.Extended(scan::F10);
  EXPECT_EQ(screen.KeysLeft(), 6u);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(screen.KeysLeft(), 4u) << "the scan code is still to be read";
  EXPECT_EQ(ReadKey(), 'H');
  EXPECT_EQ(ReadKey(), kEsc);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), static_cast<char>(scan::F10));
  EXPECT_EQ(screen.KeysLeft(), 0u);
}

TEST_F(ConsoleTest, ReadingInsFlipsTheInsertToggle) {
  EXPECT_FALSE(InsertToggle());
  screen.Extended(scan::Ins);
  screen.Keys("R");  // a plain R is no Ins
  screen.Extended(scan::Ins);
  screen.Extended(scan::Ins);
  EXPECT_EQ(ReadKey(), 0);
  // The toggle flips when the leading zero is read, before the program has fetched the scan code.
  EXPECT_TRUE(InsertToggle());
  EXPECT_EQ(ReadKey(), static_cast<char>(scan::Ins));
  EXPECT_EQ(ReadKey(), 'R');
  EXPECT_TRUE(InsertToggle());
  ReadKey();
  ReadKey();
  EXPECT_FALSE(InsertToggle());
  ReadKey();
  ReadKey();
  EXPECT_TRUE(InsertToggle());
  SetInsertToggle(false);
  EXPECT_FALSE(InsertToggle());
}

TEST_F(ConsoleTest, KeyPressedLooksWithoutTaking) {
  EXPECT_FALSE(KeyPressed());
  screen.Keys("s");
  // Keys are held back until ReadKey asks for them, whereas Typeahead, below, stands for keys that
  // were typed already and that KeyPressed reports.
  EXPECT_FALSE(KeyPressed()) << "a scripted key is typed only when the program waits";
  EXPECT_EQ(ReadKey(), 's');
  screen.Typeahead(std::string("\0H", 2));
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(screen.KeysLeft(), 2u);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed()) << "the scan code is waiting";
  EXPECT_EQ(ReadKey(), static_cast<char>(scan::Up));
  EXPECT_FALSE(KeyPressed());
}

TEST_F(ConsoleTest, RunningOutOfKeysThrowsWithTheScreen) {
  GotoXY(3, 2);
  Write(Utf8ToCp437("Héllo ☺"));
  screen.Key('q');
  EXPECT_EQ(ReadKey(), 'q');
  try {
    ReadKey();
    FAIL() << "no KeysExhausted";
  } catch (const KeysExhausted& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(" 2|  Héllo ☺"), std::string::npos) << what;
    // Seven glyphs from column 3 leave the cursor in column 10. The é and the ☺ count as one cell
    // each, though they take several bytes in UTF-8.
    EXPECT_NE(what.find("column 10, row 2"), std::string::npos) << what;
    EXPECT_NE(what.find("25|"), std::string::npos) << what;
  }
}

TEST_F(ConsoleTest, TheScreenIsPresentedBeforeEveryWait) {
  // The tests compare with this count, so that a present made while the harness was set up does no
  // harm.
  const unsigned before = screen.backend().Presents();
  GotoXY(7, 3);
  Write("abc");
  SetCursorShape(0x20, 0);
  screen.Key('k');
  ReadKey();
  EXPECT_EQ(screen.backend().Presents(), before + 1);
  // Write moved the cursor from column 7 to 10, and the backend must get that place even though
  // the cursor is hidden.
  EXPECT_EQ(screen.backend().PresentedCursor().x, 10);
  EXPECT_EQ(screen.backend().PresentedCursor().y, 3);
  EXPECT_FALSE(screen.backend().PresentedCursor().visible);

  SetCursorShape(6, 7);
  Window(20, 10, 30, 12);
  Delay(250);
  EXPECT_EQ(screen.backend().Presents(), before + 2);
  EXPECT_EQ(screen.SleptMilliseconds(), 250u);
  // Setting the window homed the cursor, so Delay presents it at the new window's corner.
  EXPECT_EQ(screen.backend().PresentedCursor().x, 20);
  EXPECT_EQ(screen.backend().PresentedCursor().y, 10);
  EXPECT_TRUE(screen.backend().PresentedCursor().visible);

  KeyPressed();
  EXPECT_EQ(screen.backend().Presents(), before + 3);
}

TEST_F(ConsoleTest, CursorShape) {
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(CursorStartLine(), 6);
  EXPECT_EQ(CursorEndLine(), 7);
  // The value 20h as start line is the PC BIOS convention for switching the cursor off.
  SetCursorShape(0x20, 0);
  EXPECT_FALSE(CursorVisible());
  EXPECT_FALSE(screen.CursorVisible());
  SetCursorShape(12, 13);
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(CursorStartLine(), 12);
}

TEST_F(ConsoleTest, DisplayKindFollowsTheBackend) {
  // Bits 4 and 5 of the PC's equipment word tell the display: 20h is 80-column colour, 30h
  // monochrome. Video modes 3 and 7 are the matching text modes.
  EXPECT_EQ(EquipmentWord() & 0x30, 0x20);
  EXPECT_EQ(VideoMode(), 3);
  screen.backend().SetMonochrome(true);
  EXPECT_EQ(EquipmentWord() & 0x30, 0x30);
  EXPECT_EQ(VideoMode(), 7);
  ResetConsole();
  EXPECT_EQ(CursorStartLine(), 12);
  EXPECT_EQ(CursorEndLine(), 13);
}

TEST_F(ConsoleTest, ResetConsoleGivesAFreshStart) {
  Window(10, 5, 20, 8);
  TextBackground(4);
  Write("abc\a");
  SetCursorShape(0x20, 0);
  SetInsertToggle(true);
  screen.Extended(scan::Down);
  ReadKey();  // leaves the scan code pending
  ResetConsole();
  EXPECT_EQ(WindowLeft(), 1);
  EXPECT_EQ(WindowBottom(), 25);
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 1);
  EXPECT_EQ(TextAttr(), 0x07);
  EXPECT_EQ(screen.Row(5), std::string(80, ' '));
  EXPECT_EQ(screen.Attr(10, 5), 0x07);
  EXPECT_TRUE(CursorVisible());
  EXPECT_FALSE(InsertToggle());
  EXPECT_EQ(BellCount(), 0u);
  // A scan code left over would reach the next ReadKey as if it were an ordinary character.
  EXPECT_EQ(PendingKeyBytes(), 0u);
}

TEST(ConsoleWithoutBackend, NothingComesAndNothingBreaks) {
  SetConsoleBackend(nullptr);
  // The reset also puts the bell count back to 0, which the count of 1 below relies on.
  ResetConsole();
  EXPECT_FALSE(KeyPressed());
  Delay(10);
  Present();
  Write("\a");
  EXPECT_EQ(BellCount(), 1u);
  // With no backend a key can never arrive, so ReadKey throws instead of waiting.
  EXPECT_THROW(ReadKey(), std::logic_error);
}

TEST(HeadlessScreenHarness, RowsAndDumpReadTheConsole) {
  HeadlessScreen screen;
  GotoXY(1, 4);
  Write("\xC9\xCD\xBB x");
  // Utf8Row drops the blanks at the end of the row, while Row gives the full 80 cells.
  EXPECT_EQ(screen.Utf8Row(4), "╔═╗ x");
  EXPECT_EQ(screen.Row(4).size(), 80u);
  // Text stops at the screen's edge: of the five cells asked for from column 79, two exist.
  EXPECT_EQ(screen.Text(79, 4, 5).size(), 2u);
  EXPECT_NE(screen.Dump().find(" 4|╔═╗ x\n"), std::string::npos);
  EXPECT_NE(screen.Dump().find("column 6, row 4"), std::string::npos);
  EXPECT_EQ(GetConsoleBackend(), &screen.backend());
}

TEST(HeadlessScreenHarness, UninstallsOnDestruction) {
  { HeadlessScreen screen; }
  // The block above has ended the screen's life, and a pointer still set here would dangle.
  EXPECT_EQ(GetConsoleBackend(), nullptr);
}

}  // namespace
