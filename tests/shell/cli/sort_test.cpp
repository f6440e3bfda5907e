// sort from the command line: the listing the menu's Sort writes with the
// same criteria and order, what is reported, exit codes.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "listing/listing_format.h"

namespace shell_tests {
namespace {

constexpr const char* kListing = "C:\\FILES\\ZUVEDEV.BBS";

// Out of order by name and by date, with a continuation line, a blank line
// after an entry (dropped by the sort) and a lower-case name.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\ cdlist=C:\BBS\CDLIST\
area "Uploads" path=C:\FILES\
area "Disc" path=D:\DISC\ cdrom
listing C:\FILES\ZUVEDEV.BBS
  header
  entry PATHED.ZIP 5120 06-01-99 "Edits the PATH line"
  cont "from a menu."
  line
  entry CALC.COM 7 02-02-00 "Pop-up calculator."
  entry zip.txt 10 12-31-99 "Lower case sorts last."
  entry ABC.EXE 10 01-05-98 "First by name."
end
listing C:\BBS\CDLIST\ZUVEDEV.2
  entry A.ZIP 1 01-01-96 "In order already."
  entry B.ZIP 1 01-02-96 "In order already."
end
dir D:\DISC\
)";

class CliSortTest : public CliTest {};

TEST_F(CliSortTest, EachCriterionAndOrderWritesWhatTheMenuWrites) {
  struct Case {
    const char* keys;  // criteria, then order
    std::vector<std::string> args;
    std::string first_entry;
  };
  const std::vector<Case> cases = {
      {"FA", {"--by=name"}, "ABC.EXE"},
      {"FD", {"--by=name", "--descending"}, "zip.txt"},
      {"DA", {"--by", "date"}, "ABC.EXE"},
      {"DD", {"--by=date", "--descending"}, "CALC.COM"},
  };
  for (const Case& c : cases) {
    const std::string by_menu = ByMenu(kBoard, std::string("S1\r") + c.keys + "q", kListing);
    std::vector<std::string> args = {"sort", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun run;
    const std::string by_cli = ByCli(kBoard, args, kListing, &run);
    EXPECT_EQ(by_cli, by_menu) << c.keys;
    const std::string header = [] {
      std::string text;
      for (const std::string& line : listing::NewListingHeader()) text += line + "\r\n";
      return text;
    }();
    EXPECT_EQ(by_cli.substr(header.size(), c.first_entry.size()), c.first_entry) << c.keys;
    EXPECT_EQ(run.code, 0) << c.keys;
    EXPECT_EQ(Lines(run.out).size(), 2u) << run.out;
  }
}

TEST_F(CliSortTest, TheReportSaysHowManyEntriesAndWhetherAnyMoved) {
  MakeBoard(kBoard);
  CliRun run = Cli({"sort", "all", "--by=name"});
  // A listing already in order is no change: only its summary says so.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "SORTED 1 4 entries by name, ascending, order changed",
                                "AREA 1 \"Uploads\" sort: ok; 4 entries by name, ascending, order changed",
                                "AREA 2 \"Disc\" sort: ok; 2 entries by name, ascending, already in order",
                            }));
  EXPECT_EQ(run.code, 0);
  run = Cli({"sort", "2", "--by=name", "--verbose"});
  EXPECT_EQ(Lines(run.out).front(), "SORTED 2 2 entries by name, ascending, already in order");
  run = Cli({"sort", "all", "--by=name", "--quiet"});
  EXPECT_EQ(run.out, "");
}

TEST_F(CliSortTest, ADryRunLeavesEveryFileAndTimeAloneAndNoScratchFileBehind) {
  MakeBoard(kBoard);
  const TreeState before = Snapshot(board_->root());
  CliRun run = Cli({"sort", "1-2", "--by=date", "--descending", "--dry-run"});
  EXPECT_EQ(Snapshot(board_->root()), before);
  EXPECT_EQ(Lines(run.out)[0], "SORTED 1 4 entries by date, descending, order changed");
  EXPECT_EQ(Lines(run.out)[1],
            "AREA 1 \"Uploads\" sort: ok; 4 entries by date, descending, order changed "
            "(dry run: the listing was not changed)");
  EXPECT_EQ(run.code, 0);
}

TEST_F(CliSortTest, AListingBeyondTheTableEndsItsAreaWithTheBoxMessage) {
  MakeBoard(kBoard);
  std::string big;
  for (int i = 0; i < 2801; ++i) {
    std::string name = "F" + std::to_string(i) + ".ZIP";
    name.resize(12, ' ');
    big += name + "    0,001  01-01-99  One of many.\r\n";
  }
  board_->Write(kListing, big);
  CliRun run = Cli({"sort", "1", "--by=name"});
  EXPECT_EQ(Lines(run.out)[0],
            "ERROR 1 C:\\FILES\\ZUVEDEV.BBS ZUVEDEV exceeds 2800 files! Operation aborted!");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(board_->Read(kListing), big);
}

TEST_F(CliSortTest, AMissingListingFailsItsAreaWithTheReason) {
  MakeBoard(R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
area "Empty" path=C:\FILES\
dir C:\FILES\
)");
  CliRun run = Cli({"sort", "1", "--by=name"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ERROR 1 C:\\FILES\\ZUVEDEV.BBS cannot open the listing: file not found "
                                "(DOS error 2)",
                                "AREA 1 \"Empty\" sort: failed; the listing was not changed",
                            }));
  EXPECT_EQ(run.code, 1);
}

}  // namespace
}  // namespace shell_tests
