/*
 * Checks how settings text turns into values and problem messages, and where the current settings
 * come from. The parser tests hand text straight to ParseSettings. The last test works through
 * shared program state, a file below the board's folder and an environment variable, and calls
 * ForgetSettings after each change so that the next read sees it.
 */
#include "ui/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_board.h"
#include "ui/program_state.h"

namespace {

TEST(ParseSettings, EveryKeyWithCommentsBlanksAndCase) {
  const ui::Settings s = ui::ParseSettings(
      "# kept by the sysop\r\n"
      "\n"
      "Generations = 3   # three will do\n"
      "TRASH=On\n"
      "trash_days = 7\n"
      "journal_max_kib=64\n"
      "archives = ZIP\n");
  EXPECT_EQ(s.generations, 3u);
  EXPECT_TRUE(s.trash);
  EXPECT_EQ(s.trash_days, 7u);
  EXPECT_EQ(s.journal_max_kib, 64u);
  EXPECT_TRUE(s.zip_only);
  EXPECT_TRUE(s.problems.empty());
}

TEST(ParseSettings, EmptyGivesTheDefaults) {
  const ui::Settings s = ui::ParseSettings("");
  EXPECT_EQ(s.generations, 10u);
  EXPECT_FALSE(s.trash);
  EXPECT_EQ(s.trash_days, 30u);
  EXPECT_EQ(s.journal_max_kib, 1024u);
  EXPECT_FALSE(s.zip_only);
}

TEST(ParseSettings, BadLinesKeepTheDefaultAndAreToldByLineNumber) {
  const ui::Settings s = ui::ParseSettings(
      "generations = many\n"
      "trash = maybe\n"
      "colour = blue\n"
      "just words\n"
      "generations = off\n");
  EXPECT_EQ(s.generations, 0u);  // the last good line holds
  EXPECT_FALSE(s.trash);
  ASSERT_EQ(s.problems.size(), 4u);
  EXPECT_EQ(s.problems[0], "line 1: generations takes a number or off");
  EXPECT_EQ(s.problems[1], "line 2: trash takes on or off");
  EXPECT_EQ(s.problems[2], "line 3: unknown setting 'colour'");
  EXPECT_EQ(s.problems[3], "line 4: no '=' in the line");
}

// A board with nothing but its configuration.
constexpr const char* kBoard =
    "drive C\n"
    "board C:\\BBS\\\n"
    "system C:\\BBS\\ desc_lines=5\n"
    "node cdlist=C:\\CD\\ system_path=C:\\BBS\\\n";

TEST(CurrentSettings, ReadFromTheBoardsOwnFolderAndTheEnvironment) {
  testing_support::TempBoard board(kBoard);
  ui::ResetState();
  ui::State().StartDir = "C:\\BBS";
  EXPECT_EQ(ui::CurrentSettings().generations, 10u) << "no folder: the defaults";

  std::filesystem::create_directory(board.board_dir() + "/.rozodedu");
  std::ofstream(board.board_dir() + "/.rozodedu/settings") << "generations = 4\n";
  ui::ForgetSettings();
  EXPECT_EQ(ui::CurrentSettings().generations, 4u);

  // The variable has to win here, because the file still says 4.
  setenv("ROZODEDU_GENERATIONS", "off", 1);
  ui::ForgetSettings();
  EXPECT_EQ(ui::CurrentSettings().generations, 0u);
  unsetenv("ROZODEDU_GENERATIONS");

  // Root can read a file whatever its mode bits say, so the unreadable case can only be set up as
  // another user.
  if (geteuid() != 0) {
    chmod((board.board_dir() + "/.rozodedu/settings").c_str(), 0);
    ui::ForgetSettings();
    ASSERT_EQ(ui::CurrentSettings().problems.size(), 1u);
    EXPECT_EQ(ui::CurrentSettings().problems[0], "cannot read it: Permission denied");
    EXPECT_EQ(ui::CurrentSettings().generations, 10u);
  }
  ui::ResetState();
}

}  // namespace
