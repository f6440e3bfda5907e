// Start-up, the fixed screen, the main menu and the way out.
#include <gtest/gtest.h>

#include "shell/screens.h"
#include "shell_fixture.h"

namespace shell_tests {
namespace {

class StartupTest : public ShellTest {};

// With an empty script the program paints its screen and throws KeysExhausted at the first wait
// for a key, so the checks see the main menu exactly as it first opens.
TEST_F(StartupTest, PaintsBannerPanelsStatusLineAndMenu) {
  MakeBoard(kSmallBoard);
  RunUntilWaiting("");
  // Utf8Row drops trailing blanks, so the string ends at the right corner. 18 blanks put the left
  // corner in column 19, the 43 bars fill columns 20 to 62 and the right corner lands in column
  // 63, the two columns whose colours are checked below.
  EXPECT_EQ(screen_.Utf8Row(1), std::string(18, ' ') + "╔" + [] {
    std::string s;
    for (int i = 0; i < 43; ++i) s += "═";
    return s;
  }() + "╗");
  EXPECT_EQ(screen_.Text(19, 2, 45), "\xBA   -  K D F I L E S   A S S I S T A N T -  \xBA");
  EXPECT_EQ(screen_.Text(19, 6, 45), "\xBA                Version 2.55               \xBA");
  for (int row = 1; row <= 8; ++row) {
    EXPECT_EQ(screen_.Attr(19, row), 0x1F) << row;
    EXPECT_EQ(screen_.Attr(63, row), 0x1F) << row;
    EXPECT_EQ(screen_.Text(19, row, 45).size(), 45u);
  }
  EXPECT_EQ(screen_.Text(70, 2, 4), "File");
  EXPECT_EQ(screen_.Text(67, 3, 11), "Description");
  EXPECT_EQ(screen_.Text(67, 4, 10), "Conversion");
  EXPECT_EQ(screen_.Text(70, 5, 6), "Is On ");
  EXPECT_EQ(screen_.Attr(70, 5), 0x07);

  EXPECT_EQ(screen_.Text(1, 25, 17), "Insert Inactive! ");
  EXPECT_EQ(screen_.Text(22, 25, 33), "5 File Description Lines allowed!");
  EXPECT_EQ(screen_.Text(68, 25, 13), "ESC to abort ");

  // The main menu box and its five items, the first highlighted.
  EXPECT_EQ(screen_.Text(26, 10, 15), "\xD5\xCD[ Main Menu ]");
  EXPECT_EQ(screen_.Text(28, 12, 28), "  <C>reate/Append ZUVEDEV   ");
  EXPECT_EQ(screen_.Text(28, 16, 28), "  <Q>uit                    ");
  // 0x71 is blue on light grey, the highlight bar; 0x1F is white on blue, the plain box colour.
  EXPECT_EQ(screen_.Attr(28, 12), 0x71);
  for (int row = 13; row <= 16; ++row) EXPECT_EQ(screen_.Attr(28, row), 0x1F) << row;
  EXPECT_FALSE(screen_.CursorVisible());
}

TEST_F(StartupTest, ConversionOffAndTheNumberOfLinesOnTheStatusLine) {
  struct Case {
    const char* lines;
    const char* text;
  };
  for (const Case& c : {Case{"0", "0 File Description Line allowed!"},
                        Case{"1", "1 File Description Line allowed!"},
                        Case{"2", "2 File Description Lines allowed!"}}) {
    MakeBoard(std::string("board C:\\BBS\\\nsystem C:\\BBS\\ desc_lines=") + c.lines +
              "\nnode system_path='C:\\BBS\\'\narea A path=C:\\A\\\n");
    RunUntilWaiting("");
    EXPECT_EQ(ui::State().System.DescLinesAllowed, std::stoi(c.lines)) << board_->board_dir();
    // Padding the expected text to 34 cells also catches left-over characters: the singular text,
    // used for 0 and 1, has 32 and gets two blanks, the plural has 33 and gets one.
    EXPECT_EQ(screen_.Text(22, 25, 34), std::string(c.text) + std::string(34 - std::string(c.text).size(), ' '));
    EXPECT_EQ(screen_.Text(70, 5, 6), "Is Off");
  }
}

TEST_F(StartupTest, UpFromTheFirstItemWrapsToQuitAndDownWrapsBack) {
  MakeBoard(kSmallBoard);
  RunUntilWaiting(Up());
  EXPECT_EQ(screen_.Attr(28, 16), 0x71);
  EXPECT_EQ(screen_.Attr(28, 12), 0x1F);
  // This runs again with no MakeBoard between, so the bar the first run left on Quit must not
  // carry over: Up goes from row 12 to row 16 and Down comes back to row 12.
  RunUntilWaiting(Up() + Down());
  EXPECT_EQ(screen_.Attr(28, 12), 0x71);
  EXPECT_EQ(screen_.Attr(28, 16), 0x1F);
}

TEST_F(StartupTest, QuitEndsWithTheClosingScreenAndExitCodeZero) {
  // The ways out are the letter in either case, Esc, Enter on Quit after Up wraps to it, and PgDn,
  // whose scan code 51h is the letter Q in ASCII.
  for (const std::string& keys : {std::string("Q"), std::string("q"), std::string("\x1B"),
                                  Up() + "\r", Extended(0x51) /* PgDn counts as Q */}) {
    MakeBoard(kSmallBoard);
    EXPECT_EQ(RunToEnd(keys), 0);
    EXPECT_EQ(screen_.Text(23, 7, 32), "RAVADAZ IZOVAROVI - Version 2.55");
    EXPECT_EQ(screen_.Text(11, 14, 33), "Thank you for selecting KELDORIN!");
    EXPECT_EQ(screen_.Attr(23, 7), 0x17);
    EXPECT_EQ(screen_.Attr(3, 5), 0x67);   // brown surround
    EXPECT_EQ(screen_.Attr(77, 22), 0x07);  // black shadow
    EXPECT_EQ(screen_.Attr(1, 1), 0x07);
    EXPECT_EQ(screen_.CursorX(), 1);
    EXPECT_EQ(screen_.CursorY(), 24);
    EXPECT_TRUE(runtime_line_.empty());
  }
}

TEST_F(StartupTest, ClosingScreenLinesHaveTheirWidths) {
  EXPECT_EQ(shell::maker::kName.size(), 22u);
  EXPECT_EQ(shell::maker::kStreet.size(), 17u);
  EXPECT_EQ(shell::maker::kTown.size(), 27u);
  EXPECT_EQ(shell::maker::kAuthorYears.size(), 35u);
  EXPECT_EQ(shell::maker::kRights.size(), 19u);
  EXPECT_EQ(shell::maker::kCallBoard.size(), 39u);
}

TEST_F(StartupTest, EveryCommandReturnsToTheMenuWithItsFirstItemHighlighted) {
  MakeBoard(kSmallBoard);
  // Sort, given up at the area prompt with Esc, then the menu again.
  RunUntilWaiting(Down() + "\r" + "\x1B");
  EXPECT_EQ(screen_.Text(28, 12, 28), "  <C>reate/Append ZUVEDEV   ");
  EXPECT_EQ(screen_.Attr(28, 12), 0x71);
  EXPECT_EQ(screen_.Attr(28, 13), 0x1F);
}

// One way for start-up to fail. The message is the full 34-cell row with both border bytes, and
// box_row is the 1-based screen row of the box's top edge, from which the other rows are counted.
struct FatalCase {
  const char* name;
  const char* board;
  const char* message;
  int box_row;
};

class FatalBoxTest : public ShellTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalBoxTest, ShowsTheBoxWaitsForAKeyAndEndsWithCodeZero) {
  const FatalCase& c = GetParam();
  MakeBoard(c.board);
  RunUntilWaiting("");
  int row = c.box_row;
  EXPECT_EQ(screen_.Text(1, row, 34),
            "\xC9" + std::string(32, '\xCD') + "\xBB");
  EXPECT_EQ(screen_.Text(1, row + 1, 34), c.message);
  EXPECT_EQ(screen_.Text(1, row + 2, 34), "\xBA      Operation Halting!!!      \xBA");
  EXPECT_EQ(screen_.Text(1, row + 3, 34), "\xC8" + std::string(32, '\xCD') + "\xBC");
  EXPECT_EQ(screen_.Attr(1, row), 0x4F);
  EXPECT_EQ(screen_.Text(1, row + 4, 39), "Press your favorite key to continue... ");
  EXPECT_EQ(screen_.Attr(1, row + 4), 0x07);

  // The first run was cut off at the key wait, so the board and the program state are made anew
  // before the run that answers the key and goes on to the closing screen.
  MakeBoard(c.board);
  EXPECT_EQ(RunToEnd("x"), 0);
  EXPECT_EQ(screen_.Text(11, 14, 33), "Thank you for selecting KELDORIN!");
}

// Node and system file errors put the box at row 10, area file errors at row 11. A missing, a
// short and a read-only node file all give the same message.
INSTANTIATE_TEST_SUITE_P(
    Files, FatalBoxTest,
    ::testing::Values(
        FatalCase{"NodeMissing", "board C:\\BBS\\\nsystem C:\\BBS\\\narea A path=C:\\A\\\n",
                  "\xBA    Error reading KDNODE.DAT!   \xBA", 10},
        FatalCase{"NodeShort",
                  "board C:\\BBS\\\nfile C:\\BBS\\KDNODE.DAT size=511\nsystem C:\\BBS\\\narea A\n",
                  "\xBA    Error reading KDNODE.DAT!   \xBA", 10},
        FatalCase{"NodeReadOnly",
                  "board C:\\BBS\\\nnode system_path=C:\\BBS\\\nreadonly C:\\BBS\\KDNODE.DAT\n"
                  "system C:\\BBS\\\narea A\n",
                  "\xBA    Error reading KDNODE.DAT!   \xBA", 10},
        FatalCase{"SystemMissing", "board C:\\BBS\\\nnode system_path=C:\\ELSEWHERE\narea A\n",
                  "\xBA   Error reading KDSYSTEM.DAT!  \xBA", 10},
        FatalCase{"AreasTooShort",
                  "board C:\\BBS\\\nnode system_path=C:\\BBS\nsystem C:\\BBS\\\n"
                  "file C:\\BBS\\KDFAREA.DAT size=255\n",
                  "\xBA   Error reading KDFAREA.DAT!   \xBA", 11},
        FatalCase{"AreasMissing", "board C:\\BBS\\\nnode system_path=C:\\BBS\nsystem C:\\BBS\\\n",
                  "\xBA   Error reading KDFAREA.DAT!   \xBA", 11}),
    [](const ::testing::TestParamInfo<FatalCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(StartupTest, SystemDataPathIsNormalisedAndEmptyMeansTheRoot) {
  MakeBoard("board C:\\BBS\\\nnode system_path='c: \\b bs '\nsystem C:\\BBS\\ desc_lines=3\narea A\n");
  RunUntilWaiting("");
  // The line count shows that the system file was found: the node's path has blanks and lower case
  // and lacks its last backslash, yet must lead to C:\BBS\, where the count is 3.
  EXPECT_EQ(screen_.Text(22, 25, 1), "3");

  MakeBoard("board C:\\BBS\\\nnode\nsystem C:\\ desc_lines=4\narea A\n");
  RunUntilWaiting("");
  // This node gives no path, so the 4 has to come from the system file in C:\.
  EXPECT_EQ(screen_.Text(22, 25, 1), "4");
}

TEST_F(StartupTest, OnlyTheFirstNodeRecordCountsAndAOddSizedAreaFileHasWholeRecords) {
  // The second node record names a directory with no system file, so using it would end in the
  // fatal box. The 44 appended bytes must not count as a second area.
  MakeBoard(
      "board C:\\BBS\\\nnode system_path=C:\\BBS\\\nnode system_path=C:\\NOWHERE\\\n"
      "system C:\\BBS\\\narea A path=C:\\A\\\nappend C:\\BBS\\KDFAREA.DAT size=44\n");
  RunUntilWaiting("");
  EXPECT_EQ(ui::State().AreaCount, 1);
}

}  // namespace
}  // namespace shell_tests
