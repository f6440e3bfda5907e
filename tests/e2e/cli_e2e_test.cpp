// The built program as a board's nightly event runs it: from a shell
// script, no terminal, standard input from /dev/null, output to files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/e2e_board.h"
#include "e2e/tmux_session.h"

namespace e2e {
namespace {

// Runs the built program through generated shell scripts against a board made from the demo
// description, and judges it by exit codes, redirected output and the listing left on disk. The
// fixture makes a board for each test; a test hands its shell steps to the script runner, which
// returns the script's own output, then reads the step logs back from the board's root. Steps
// share that board and run in order, so a later one works on the listing its forerunners left.
const std::string kProgram = ROZODEDU_PROGRAM;
const std::string kDemo = std::string(ROZODEDU_SOURCE_DIR) + "/demo/board.txt";

class CliE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    board_ = MakeBoard(kDemo);
  }
  void TearDown() override { RemoveBoard(board_); }

  // Writes the event script and runs it with /bin/sh; returns what the
  // script itself prints (one "name code" line per step).
  std::string RunEvent(const std::string& steps) {
    const std::string script = board_.root + "/nightly.sh";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before the shell opens it. A failed cd ends the script with 99 rather than
    // running the steps in the wrong directory.
    std::ofstream(script) << "cd '" << board_.board_dir << "' || exit 99\n"
                          << "export '" << board_.environment[0] << "'\n"
                          << "R='" << kProgram << "'\n"
                          << "LOG='" << board_.root << "'\n"
                          << steps;
    int code = -1;
    std::string printed = RunCapture({"/bin/sh", script}, &code);
    // This is the status of the script's last command. With steps that end in an echo it stays 0
    // even when the program returned 1 or 2, so those codes have to be checked in the printed
    // text.
    EXPECT_EQ(code, 0) << printed;
    return printed;
  }

  std::string Log(const std::string& name) const { return ReadHostFile(board_.root + "/" + name); }

  Board board_;
};

TEST_F(CliE2E, ANightlyEventAddsVerifiesAndSortsEveryArea) {
  const std::string printed = RunEvent(
      "\"$R\" add all </dev/null >\"$LOG/add.out\" 2>\"$LOG/add.err\"; echo \"add $?\"\n"
      "\"$R\" verify all --sizes --purge-missing </dev/null >\"$LOG/verify.out\" 2>\"$LOG/verify.err\";"
      " echo \"verify $?\"\n"
      "\"$R\" sort all --by=name </dev/null >\"$LOG/sort.out\" 2>\"$LOG/sort.err\"; echo \"sort $?\"\n");
  // Files that need a typed description make the add ask for attention.
  EXPECT_EQ(printed, "add 1\nverify 0\nsort 0\n");

  const std::string add = Log("add.out");
  EXPECT_NE(add.find("ADDED 1 TINYTERM.ZIP\n"), std::string::npos) << add;
  EXPECT_NE(add.find("ADDED 1 STARMAP.ZIP\n"), std::string::npos) << add;
  EXPECT_NE(add.find("SKIPPED 1 OLDGAME.ZIP no FILE_ID.DIZ in the archive"), std::string::npos) << add;
  EXPECT_NE(add.find("ADDED 2 ZAPDUP.ZIP\n"), std::string::npos) << add;
  // An area can end in ok although the whole run returned 1.
  EXPECT_NE(add.find("AREA 3 \"Shareware CD\" add: ok"), std::string::npos) << add;

  const std::string verify = Log("verify.out");
  EXPECT_NE(verify.find("PURGED 2 UNDEL.EXE\n"), std::string::npos) << verify;
  EXPECT_NE(verify.find("SIZE 2 PATHED.ZIP 5,120 -> "), std::string::npos) << verify;

  const std::string sort = Log("sort.out");
  // The five entries already count ZAPDUP.ZIP from the add and leave out UNDEL.EXE, purged by the
  // verify.
  EXPECT_NE(sort.find("SORTED 2 5 entries by name, ascending, order changed\n"), std::string::npos) << sort;

  // No terminal: no progress bar. Standard error has the problems only.
  EXPECT_NE(Log("add.err").find("SKIPPED 1 OLDGAME.ZIP no FILE_ID.DIZ in the archive"), std::string::npos);
  EXPECT_EQ(Log("add.err").find("ADDED"), std::string::npos) << Log("add.err");
  for (const char* err : {"verify.err", "sort.err"}) EXPECT_EQ(Log(err), "") << err;

  // Area 2's listing: UNDEL.EXE gone, ZAPDUP.ZIP added, sorted by name.
  const std::string listing = ReadHostFile(board_.root + "/drives/c/FILES/UTIL/ZUVEDEV.BBS");
  EXPECT_EQ(listing.find("UNDEL.EXE"), std::string::npos);
  // Each search starts at the previous hit, so a name that stands before its forerunner is not
  // found. The leading line break ties the match to the start of a line. After a miss the position
  // stays put and the remaining names are still checked.
  size_t at = 0;
  for (const char* name : {"CALC.COM", "DISKFIX.EXE", "HEXVIEW.COM", "PATHED.ZIP", "ZAPDUP.ZIP"}) {
    const size_t next = listing.find(std::string("\r\n") + name, at);
    EXPECT_NE(next, std::string::npos) << name << "\n" << listing;
    at = next == std::string::npos ? at : next;
  }
}

TEST_F(CliE2E, ADryRunChangesNoFileAndBadUsageIsCodeTwo) {
  const std::string listing_path = board_.root + "/drives/c/FILES/UTIL/ZUVEDEV.BBS";
  const std::string before = ReadHostFile(listing_path);
  // Equal bytes alone would not reveal a listing rewritten with the same content; the write time
  // does.
  const auto mtime = std::filesystem::last_write_time(listing_path);
  const std::string printed = RunEvent(
      "\"$R\" verify 2 --sizes --dates=today --purge-missing --dry-run </dev/null >\"$LOG/dry.out\" 2>&1;"
      " echo \"dry $?\"\n"
      "\"$R\" sort 0 --by=name </dev/null >\"$LOG/bad.out\" 2>&1; echo \"bad $?\"\n"
      "\"$R\" --version </dev/null; echo \"version $?\"\n");
  // The version step leaves standard output unredirected, so its text lands among the echoed
  // codes.
  EXPECT_EQ(printed, "dry 0\nbad 2\nrozodedu 2.55\nversion 0\n");
  EXPECT_EQ(ReadHostFile(listing_path), before);
  EXPECT_EQ(std::filesystem::last_write_time(listing_path), mtime);
  // A dry run still reports the purge it would make, though the entry stays in the listing.
  EXPECT_NE(Log("dry.out").find("PURGED 2 UNDEL.EXE\n"), std::string::npos) << Log("dry.out");
  EXPECT_NE(Log("bad.out").find("rozodedu: there is no area 0"), std::string::npos) << Log("bad.out");
}

}  // namespace
}  // namespace e2e
