// The command line itself: help, version, the areas list, bad usage and
// configuration that cannot be read, with their exit codes.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.h"

namespace shell_tests {
namespace {

class CliUsageTest : public CliTest {};

TEST_F(CliUsageTest, VersionAndHelpNeedNoBoard) {
  CliRun run = Cli({"--version"});
  EXPECT_EQ(run.out, "rozodedu 2.55\n");
  EXPECT_EQ(run.code, 0);

  run = Cli({"--help"});
  EXPECT_EQ(run.code, 0);
  for (const char* command : {"areas", "verify", "sort", "add"}) {
    EXPECT_NE(run.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
  EXPECT_NE(run.out.find("Exit status"), std::string::npos);

  run = Cli({"verify", "--help"});
  EXPECT_EQ(run.code, 0);
  for (const char* option : {"--sizes", "--dates", "--purge-missing", "--keep-missing", "--dry-run"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

TEST_F(CliUsageTest, EveryHelpFitsEightyColumnsAndSaysOnlyWhatItsCommandTakes) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"areas", "--help"}, {"verify", "--help"}, {"sort", "--help"}, {"add", "-h"}}) {
    CliRun run = Cli(args);
    EXPECT_EQ(run.code, 0);
    for (const std::string& line : Lines(run.out)) {
      EXPECT_LE(line.size(), 80u) << args[0] << ": " << line;
    }
  }
  EXPECT_EQ(Cli({"areas", "--help"}).out.find("AREAS"), std::string::npos) << Cli({"areas", "--help"}).out;
  const std::string add = Cli({"add", "--help"}).out;
  for (const char* option : {"--default-description", "--descriptions", "--only", "--exclude", "--quiet",
                             "--verbose", "--json", "--log", "AREAS is one or more of"}) {
    EXPECT_NE(add.find(option), std::string::npos) << option;
  }
}

TEST_F(CliUsageTest, AreasListsNumberKindListingAndName) {
  MakeBoard(kSmallBoard);
  CliRun run = Cli({"areas"});
  EXPECT_EQ(run.out,
            "1  disk    C:\\FILES\\ONE\\ZUVEDEV.BBS  First area\n"
            "2  disk    C:\\FILES\\TWO\\ZUVEDEV.BBS  Second area\n"
            "3  cd-rom  C:\\BBS\\CDLIST\\ZUVEDEV.3   Disc\n");
  EXPECT_EQ(run.code, 0);
}

TEST_F(CliUsageTest, BadUsageIsExitCodeTwoWithAMessageAndTouchesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{}, "a command is needed"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--dry-run"}, "unknown option '--dry-run'; it goes after its command"},
      {{"--bogus", "verify", "1"}, "unknown option '--bogus'\n"},
      {{"verify", "1", "--bogus"}, "unknown option '--bogus' for verify"},
      {{"areas", "1"}, "areas takes no arguments: '1'"},
      {{"verify"}, "AREAS"},
      {{"verify", "0"}, "there is no area 0"},
      {{"verify", "5-3"}, "the range 5-3 ends before it begins"},
      {{"verify", "x"}, "no area is named 'x'"},
      {{"verify", "1", "x*"}, "no area name matches 'x*'"},
      {{"verify", ""}, "an empty area argument"},
      {{"verify", "1,,2"}, "an empty item"},
      {{"verify", "-2"}, "-2"},
      {{"verify", "2-"}, "'2-' is not a range"},
      {{"verify", "4"}, "there is no area 4: the board has 3 areas"},
      {{"verify", "2-9"}, "there is no area 4: the board has 3 areas"},
      {{"verify", "2", "5"}, "there is no area 5: the board has 3 areas"},
      {{"verify", "1", "--purge-missing", "--keep-missing"}, "exclude each other"},
      {{"verify", "1", "--quiet", "--verbose"}, "exclude each other"},
      {{"verify", "1", "--dates=yesterday"}, "--dates takes file or today, not 'yesterday'"},
      {{"verify", "1", "--only"}, "option --only needs a value"},
      {{"verify", "1", "--sizes=banana"}, "option --sizes takes no such value"},
      {{"verify", "1", "--only", "A..B"}, "'A..B' is no DOS file mask"},
      {{"add", "1", "--exclude", "C:\\*.ZIP"}, "is no DOS file mask"},
      {{"add", "1", "--default-description", "  "}, "--default-description needs a text"},
      {{"add", "1", "--descriptions", "no-such-list.bbs"},
       "cannot read the descriptions file no-such-list.bbs: No such file or directory"},
      {{"add", "1", "--log", "/nonexistent-dir/log"}, "cannot write to the log /nonexistent-dir/log"},
      {{"add", "1", "--log", "."}, "cannot write to the log .: "},
      {{"sort", "1"}, "sort needs --by=name or --by=date"},
      {{"sort", "1", "--by=size"}, "--by takes name or date, not 'size'"},
      {{"sort", "1", "--by"}, "option --by needs a value"},
      {{"add", "1", "--sizes"}, "unknown option '--sizes' for add"},
      {{"sort", "cd-rom", "disk", "nothing*", "--by=name"}, "no area name matches 'nothing*'"},
  };
  for (const Case& c : cases) {
    MakeBoard(kSmallBoard);
    const TreeState before = Snapshot(board_->root());
    CliRun run = Cli(c.args);
    EXPECT_EQ(run.code, 2) << c.says;
    EXPECT_EQ(run.err.rfind("rozodedu: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Every message is the program's own: nothing of the parser's wording.
    for (const char* theirs : {"subcommand", "was not expected", "is required", "Argument", "not in {"}) {
      EXPECT_EQ(run.err.find(theirs), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.out, "") << run.out;
    EXPECT_EQ(Snapshot(board_->root()), before);
  }
}

TEST_F(CliUsageTest, AConfigurationFileThatCannotBeReadNamesItsPlaceAndWhy) {
  struct Case {
    const char* extra;    // statements added to the board
    const char* remove;   // a file taken away, if any
    std::string message;  // after "rozodedu: cannot read "
  };
  const std::vector<Case> cases = {
      {"", "KDNODE.DAT", "KDNODE.DAT in BOARD: file not found (DOS error 2)"},
      {"", "KDFAREA.DAT", "KDFAREA.DAT in BOARD: file not found (DOS error 2)"},
      {"", "KDSYSTEM.DAT", "KDSYSTEM.DAT in BOARD: file not found (DOS error 2)"},
  };
  for (const Case& c : cases) {
    MakeBoard(std::string(kSmallBoard) + c.extra);
    std::filesystem::remove(board_->board_dir() + "/" + c.remove);
    CliRun run = Cli({"verify", "all"});
    std::string expected = c.message;
    expected.replace(expected.find("BOARD"), 5, board_->board_dir());
    EXPECT_EQ(run.err, "rozodedu: cannot read " + expected + "\n") << c.remove;
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
  }

  MakeBoard(R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
file C:\BBS\KDFAREA.DAT size=100
)");
  CliRun run = Cli({"areas"});
  EXPECT_EQ(run.err, "rozodedu: cannot read KDFAREA.DAT in " + board_->board_dir() +
                         ": it holds no area record\n");
  EXPECT_EQ(run.code, 2);

  MakeBoard(R"(
board C:\BBS\
file C:\BBS\KDSYSTEM.DAT size=100
node system_path=C:\BBS\
area A path=C:\A\
)");
  run = Cli({"areas"});
  EXPECT_EQ(run.err, "rozodedu: cannot read KDSYSTEM.DAT in " + board_->board_dir() +
                         ": shorter than one record of 256 bytes\n");
  EXPECT_EQ(run.code, 2);
}

TEST_F(CliUsageTest, AWorkingDirectoryOnNoMappedDriveIsExitCodeTwo) {
  MakeBoard(kSmallBoard);
  const std::string previous = std::filesystem::current_path();
  std::filesystem::current_path("/");
  CliRun run = Cli({"areas"});
  std::filesystem::current_path(previous);
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err.rfind("rozodedu: ", 0), 0u) << run.err;
}

}  // namespace
}  // namespace shell_tests
