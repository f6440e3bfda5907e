// The real program on terminals other than an 80 x 25 UTF-8 one: a type
// that cannot show the screen, a locale that is not UTF-8, a larger window.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_board.h"
#include "e2e/tmux_session.h"

namespace e2e {
namespace {

const std::string kProgram = ROZODEDU_PROGRAM;
const std::string kDemo = std::string(ROZODEDU_SOURCE_DIR) + "/demo/board.txt";

// The pane as drawn, from a capture with its escape sequences: colours
// left out, and the cells tmux holds in the line-drawing set (between SO
// and SI in the capture) as the box glyphs they show. Empty when the
// capture holds a byte that is not ASCII: nothing else may reach a
// terminal in the C locale.
std::string DrawnScreen(const std::string& capture) {
  std::string drawn;
  bool line_drawing = false;
  for (size_t i = 0; i < capture.size(); ++i) {
    const char c = capture[i];
    if (static_cast<unsigned char>(c) >= 0x80) return "";
    if (c == '\x1b') {
      while (i < capture.size() && capture[i] != 'm') ++i;
    } else if (c == '\x0e' || c == '\x0f') {
      line_drawing = c == '\x0e';
    } else if (line_drawing && c != '\n') {
      switch (c) {
        case 'l': drawn += "┌"; break;
        case 'k': drawn += "┐"; break;
        case 'm': drawn += "└"; break;
        case 'j': drawn += "┘"; break;
        case 'q': drawn += "─"; break;
        case 'x': drawn += "│"; break;
        default: drawn += "{" + std::string(1, c) + "}"; break;  // no frame piece of ours
      }
    } else {
      drawn += c;
    }
  }
  return drawn;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

class TerminalE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    board_ = MakeBoard(kDemo);
  }
  void TearDown() override { RemoveBoard(board_); }

  std::vector<std::string> Environment(const std::string& extra) const {
    std::vector<std::string> environment = board_.environment;
    environment.push_back(extra);
    return environment;
  }

  Board board_;
};

TEST_F(TerminalE2E, RefusesADumbTerminalBeforeTakingTheScreen) {
  TmuxSession term(kProgram, board_.board_dir, Environment("TERM=dumb"));
  EXPECT_EQ(term.WaitForExit(), 1) << term.Screen();
  const std::string screen = term.Screen();
  // The message first of all, wrapped at the 80th column.
  EXPECT_EQ(screen.find("rozodedu: cannot use this terminal (TERM=dumb): it cannot move the cursor or cle"), 0u)
      << screen;
  EXPECT_EQ(screen.find("Main Menu"), std::string::npos) << screen;
}

TEST_F(TerminalE2E, TheCLocaleDrawsBoxesFromTheLineDrawingSet) {
  TmuxSession term(kProgram, board_.board_dir, Environment("LANG=C"));
  ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
  const std::string drawn = DrawnScreen(term.ScreenWithColours());
  ASSERT_NE(drawn, "") << "a byte that is not ASCII:\n" << term.ScreenWithColours();
  // The banner's double frame and the menu's frame as single lines, every
  // piece a line-drawing cell, no letter standing for one.
  EXPECT_NE(drawn.find("┌" + Repeat("─", 43) + "┐"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("│   -  K D F I L E S   A S S I S T A N T -  │"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("└" + Repeat("─", 43) + "┘"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("┌─[ Main Menu ]" + Repeat("─", 16) + "┐"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("│   <C>reate/Append ZUVEDEV    │"), std::string::npos) << drawn;
  for (const char* letters : {"lqq", "qqk", "mqq", "qqj", "{"}) {
    EXPECT_EQ(drawn.find(letters), std::string::npos) << letters << " in\n" << drawn;
  }

  term.Type("q");
  EXPECT_EQ(term.WaitForExit(), 0) << term.Screen();
  const std::string closing = DrawnScreen(term.ScreenWithColours());
  EXPECT_NE(closing.find("Thank you for selecting KELDORIN!"), std::string::npos) << term.ScreenWithColours();
}

TEST_F(TerminalE2E, ALargerTerminalKeepsTheScreenAtTheTopLeft) {
  TmuxSession term(kProgram, board_.board_dir, board_.environment, 100, 30);
  ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
  const std::vector<std::string> rows = Rows(term.Screen());
  ASSERT_GE(rows.size(), 25u) << term.Screen();
  EXPECT_EQ(rows[0].find("╔═"), 18u) << rows[0];  // column 19
  EXPECT_EQ(rows[24].find("ESC to abort"), 67u) << rows[24];
  for (size_t y = 0; y < rows.size(); ++y) {
    // Nothing right of column 80 and nothing below row 25 (tmux leaves
    // trailing blanks out).
    for (size_t i = 0, cells = 0; i < rows[y].size(); ++i) {
      if ((static_cast<unsigned char>(rows[y][i]) & 0xC0) != 0x80) ++cells;
      if (cells > 80) {
        ADD_FAILURE() << "row " << y + 1 << " is wider than 80: " << rows[y];
        break;
      }
    }
    if (y >= 25) {
      EXPECT_EQ(rows[y], "") << "row " << y + 1;
    }
  }
}

}  // namespace
}  // namespace e2e
