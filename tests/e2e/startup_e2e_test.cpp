// The real program in a real terminal: start-up, the main menu, the way out.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/e2e_board.h"
#include "e2e/tmux_session.h"

namespace e2e {
namespace {

const std::string kProgram = ROZODEDU_PROGRAM;
const std::string kDemo = std::string(ROZODEDU_SOURCE_DIR) + "/demo/board.txt";

class StartupE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip ends SetUp before MakeBoard and leaves the test body out, yet TearDown still runs,
    // with board_ default-constructed.
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    board_ = MakeBoard(kDemo);
  }
  void TearDown() override { RemoveBoard(board_); }
  Board board_;
};

TEST_F(StartupE2E, DrawsBannerAndMenuMovesTheBarAndQuits) {
  TmuxSession term(kProgram, board_.board_dir, board_.environment);
  // Stops the test here, since the checks below all need the menu on the screen.
  ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
  std::string screen = term.Screen();
  EXPECT_NE(screen.find("╔═══════════════════════════════════════════╗"), std::string::npos) << screen;
  EXPECT_NE(screen.find("-  K D F I L E S   A S S I S T A N T -"), std::string::npos);
  EXPECT_NE(screen.find("<C>reate/Append ZUVEDEV"), std::string::npos);
  EXPECT_NE(screen.find("ESC to abort"), std::string::npos);
  // The banner is white on blue.
  EXPECT_NE(term.ScreenWithColours().find("44m"), std::string::npos);

  // Down and the first Up cancel out, so the second Up leaves from the starting entry.
  term.Press("Down");
  term.Press("Up");
  term.Press("Up");  // wraps to Quit
  term.Press("Enter");
  EXPECT_EQ(term.WaitForExit(), 0) << term.Screen();
  // The shell keeps the pane open after the program ends, so the closing text can still be read.
  screen = term.Screen();
  EXPECT_NE(screen.find("Thank you for selecting KELDORIN!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("RAVADAZ IZOVAROVI - Version 2.55"), std::string::npos);
}

TEST_F(StartupE2E, MissingNodeFileShowsItsBoxThenTheClosingScreen) {
  // Has to come before the session, whose constructor launches the program.
  std::filesystem::remove(board_.board_dir + "/KDNODE.DAT");
  TmuxSession term(kProgram, board_.board_dir, board_.environment);
  ASSERT_TRUE(term.WaitFor("Error reading KDNODE.DAT!")) << term.Screen();
  EXPECT_TRUE(term.WaitFor("Operation Halting!!!"));
  term.Type("x");
  // Even this failed start must end with status 0 and the usual closing text.
  EXPECT_EQ(term.WaitForExit(), 0) << term.Screen();
  EXPECT_NE(term.Screen().find("Thank you for selecting KELDORIN!"), std::string::npos);
}

TEST_F(StartupE2E, RefusesAWorkingDirectoryOnNoMappedDrive) {
  // The map holds only C:, a directory under the board's root, so "/" lies outside it.
  TmuxSession term(kProgram, "/", {"ROZODEDU_DRIVES=C=" + board_.root + "/drives/c"});
  int code = term.WaitForExit();
  EXPECT_NE(code, 0);
  EXPECT_NE(term.Screen().find("rozodedu:"), std::string::npos) << term.Screen();
}

}  // namespace
}  // namespace e2e
