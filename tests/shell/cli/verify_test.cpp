// verify from the command line: the listing the menus' Verify File Size and
// Set File Date write with the same answers, what is reported, exit codes.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace shell_tests {
namespace {

constexpr const char* kListing = "C:\\FILES\\ZUVEDEV.BBS";
constexpr const char* kCdListing = "C:\\BBS\\CDLIST\\ZUVEDEV.3";

// Area 1: HEXVIEW.COM has another date on the disk, PATHED.ZIP another
// size, GONE.TXT is gone. Area 2 has no listing. Area 3 is a CD-ROM whose
// LOST.ZIP is gone.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\ cdlist=C:\BBS\CDLIST\
area "Uploads" path=C:\FILES\
area "No listing yet" path=C:\EMPTY\
area "Disc" path=D:\DISC\ cdrom
dir C:\EMPTY\
listing C:\FILES\ZUVEDEV.BBS
  line "Files of the board"
  entry HEXVIEW.COM 12288 11-20-98 "Hex file viewer."
  entry GONE.TXT 10 01-02-99 "No longer on the disk"
  cont "its second line"
  entry PATHED.ZIP 5120 06-01-99 "Edits the PATH line"
  cont "from a menu."
end
file C:\FILES\HEXVIEW.COM size=12288 date=1999-05-03
file C:\FILES\PATHED.ZIP size=6400 date=1999-06-01
listing C:\BBS\CDLIST\ZUVEDEV.3
  entry CHESS.ZIP 88210 04-01-96 "Chess program."
  entry LOST.ZIP 100 04-01-96 "Not on the disc."
end
file D:\DISC\CHESS.ZIP size=88210 date=1996-04-01 readonly
)";

class CliVerifyTest : public CliTest {};

TEST_F(CliVerifyTest, SizesAreWhatVerifyFileSizeWritesWithTheMissingFileKept) {
  const std::string by_menu = ByMenu(kBoard, "V1\rN" "q", kListing);
  CliRun run;
  const std::string by_cli = ByCli(kBoard, {"verify", "1", "--sizes"}, kListing, &run);
  EXPECT_EQ(by_cli, by_menu);
  EXPECT_NE(by_cli.find("PATHED.ZIP      6,400  06-01-99  Edits"), std::string::npos) << by_cli;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "MISSING 1 GONE.TXT not found, kept in the listing",
                                "SIZE 1 PATHED.ZIP 5,120 -> 6,400",
                                "AREA 1 \"Uploads\" verify: needs attention; 3 entries checked, "
                                "1 missing and kept, 1 size changed",
                            }));
  // Cron mails what goes to standard error: the problem and its area.
  EXPECT_EQ(Lines(run.err), (std::vector<std::string>{
                                "MISSING 1 GONE.TXT not found, kept in the listing",
                                "AREA 1 \"Uploads\" verify: needs attention; 3 entries checked, "
                                "1 missing and kept, 1 size changed",
                            }));
  EXPECT_EQ(run.code, 1);  // a missing file kept needs attention
}

TEST_F(CliVerifyTest, DatesAreWhatSetFileDateWritesWithTheMissingFilePurged) {
  struct Case {
    const char* menu_key;
    const char* option;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"F", "--dates=file",
       {"DATE 1 HEXVIEW.COM 11-20-98 -> 05-03-99", "PURGED 1 GONE.TXT",
        "AREA 1 \"Uploads\" verify: ok; 3 entries checked, 1 purged, 1 date changed"}},
      {"T", "--dates=today",
       {"DATE 1 HEXVIEW.COM 11-20-98 -> 12-22-26", "PURGED 1 GONE.TXT",
        "DATE 1 PATHED.ZIP 06-01-99 -> 12-22-26",
        "AREA 1 \"Uploads\" verify: ok; 3 entries checked, 1 purged, 2 dates changed"}},
  };
  for (const Case& c : cases) {
    const std::string by_menu = ByMenu(kBoard, std::string("D1\r") + c.menu_key + "Y" + "q", kListing);
    CliRun run;
    const std::string by_cli = ByCli(kBoard, {"verify", "1", c.option, "--purge-missing"}, kListing, &run);
    EXPECT_EQ(by_cli, by_menu) << c.option;
    EXPECT_EQ(by_cli.find("GONE.TXT"), std::string::npos) << c.option;
    EXPECT_EQ(by_cli.find("its second line"), std::string::npos) << c.option;
    EXPECT_EQ(Lines(run.out), c.lines) << c.option;
    EXPECT_EQ(run.code, 0) << c.option;
  }
}

TEST_F(CliVerifyTest, SizesAndDatesTogetherAreBothMenuPassesInTurn) {
  const std::string by_menu = ByMenu(kBoard, "V1\rN" "D1\rFN" "q", kListing);
  const std::string by_cli = ByCli(kBoard, {"verify", "1", "--sizes", "--dates=file"}, kListing);
  EXPECT_EQ(by_cli, by_menu);
  EXPECT_NE(by_cli.find("PATHED.ZIP      6,400  06-01-99"), std::string::npos) << by_cli;
  EXPECT_NE(by_cli.find("HEXVIEW.COM    12,288  05-03-99"), std::string::npos) << by_cli;
}

TEST_F(CliVerifyTest, WithoutSizesOrDatesOnlyMissingFilesAreLookedAt) {
  MakeBoard(kBoard);
  const std::string before = board_->Read(kListing);
  CliRun run = Cli({"verify", "1"});
  EXPECT_EQ(board_->Read(kListing), before);
  EXPECT_EQ(Lines(run.out)[0], "MISSING 1 GONE.TXT not found, kept in the listing");
  EXPECT_EQ(run.code, 1);

  run = Cli({"verify", "1", "--purge-missing"});
  std::string expected = before;
  const size_t from = expected.find("GONE.TXT");
  expected.erase(from, expected.find("PATHED.ZIP") - from);
  EXPECT_EQ(board_->Read(kListing), expected);
  EXPECT_EQ(run.code, 0);
}

TEST_F(CliVerifyTest, ACdRomAreaChecksItsFilesOnTheDiscAndItsListingInTheListDirectory) {
  const std::string by_menu = ByMenu(kBoard, "V3\rY" "q", kCdListing);
  CliRun run;
  const std::string by_cli = ByCli(kBoard, {"verify", "3", "--sizes", "--purge-missing"}, kCdListing, &run);
  EXPECT_EQ(by_cli, by_menu);
  EXPECT_EQ(Lines(run.out).front(), "PURGED 3 LOST.ZIP");
}

TEST_F(CliVerifyTest, AnAreaThatFailsIsReportedAndTheOthersStillRun) {
  MakeBoard(kBoard);
  CliRun run = Cli({"verify", "1-3", "--purge-missing"});
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0], "PURGED 1 GONE.TXT");
  EXPECT_EQ(lines[2], "ERROR 2 C:\\EMPTY\\ZUVEDEV.BBS cannot open the listing: file not found (DOS error 2)");
  EXPECT_EQ(lines[3], "AREA 2 \"No listing yet\" verify: failed; the listing was not changed");
  EXPECT_EQ(lines[4], "PURGED 3 LOST.ZIP");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(Lines(run.err), (std::vector<std::string>{lines[2], lines[3]}));
  EXPECT_FALSE(board_->Exists("C:\\EMPTY\\ZUVEDEV.BBS"));
  EXPECT_EQ(board_->Read(kCdListing).find("LOST.ZIP"), std::string::npos);
}

TEST_F(CliVerifyTest, AnAreaWithNoListingYetChosenByAWordOrPatternIsPassedOver) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"verify", "all", "--purge-missing"},
           {"verify", "1", "no*", "3", "--purge-missing"},
           {"verify", "disk", "cd-rom", "--purge-missing"},
       }) {
    MakeBoard(kBoard);
    CliRun run = Cli(args);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[2], "AREA 2 \"No listing yet\" verify: no listing yet");
    EXPECT_EQ(run.err, "") << args[1];
    EXPECT_EQ(run.code, 0) << args[1];
    EXPECT_FALSE(board_->Exists("C:\\EMPTY\\ZUVEDEV.BBS"));
  }
}

TEST_F(CliVerifyTest, AnAreaWhoseDirectoryIsMissingIsNeverPurged) {
  // The CD-ROM is not mounted: its listing is there, its files are not.
  MakeBoard(std::string(kBoard) + "area \"Unmounted\" path=E:\\DISC\\ cdrom\n"
            "listing C:\\BBS\\CDLIST\\ZUVEDEV.4\n  entry CHESS.ZIP 88210 04-01-96 \"Chess.\"\nend\n");
  const std::string before = board_->Read("C:\\BBS\\CDLIST\\ZUVEDEV.4");
  CliRun run = Cli({"verify", "unmounted", "--purge-missing"});
  EXPECT_EQ(run.out, "AREA 4 \"Unmounted\" verify: directory missing\n");
  EXPECT_EQ(run.code, 0);
  run = Cli({"verify", "4", "--purge-missing"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ERROR 4 E:\\DISC\\ directory missing",
                                "AREA 4 \"Unmounted\" verify: failed; the listing was not changed",
                            }));
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(board_->Read("C:\\BBS\\CDLIST\\ZUVEDEV.4"), before);
}

TEST_F(CliVerifyTest, AListingThatCannotBeReplacedStaysAsItWasAndTheErrorNamesItAndWhy) {
  MakeBoard(std::string(kBoard) + "readonly C:\\FILES\\ZUVEDEV.BBS\n");
  const std::string before = board_->Read(kListing);
  CliRun run = Cli({"verify", "1", "--sizes", "--purge-missing"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ERROR 1 C:\\FILES\\ZUVEDEV.BBS cannot replace the listing with its new "
                                "copy: access denied (DOS error 5)",
                                "AREA 1 \"Uploads\" verify: failed; the listing was not changed",
                            }));
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(board_->Read(kListing), before);
  EXPECT_FALSE(board_->Exists("C:\\FILES\\ZUVEDEV.$$$"));
}

TEST_F(CliVerifyTest, ADryRunReportsTheSameChangesAndLeavesEveryFileAndTimeAlone) {
  const std::vector<std::string> args = {"verify", "1-3", "--sizes", "--dates=today", "--purge-missing"};
  MakeBoard(kBoard);
  const std::vector<std::string> real = Lines(Cli(args).out);

  MakeBoard(kBoard);
  const TreeState before = Snapshot(board_->root());
  std::vector<std::string> dry_args = args;
  dry_args.push_back("--dry-run");
  CliRun run = Cli(dry_args);
  EXPECT_EQ(Snapshot(board_->root()), before);
  const std::vector<std::string> dry = Lines(run.out);
  ASSERT_EQ(dry.size(), real.size()) << run.out;
  for (size_t i = 0; i < real.size(); ++i) {
    if (real[i].rfind("AREA ", 0) == 0 && real[i].find("failed") == std::string::npos) {
      EXPECT_EQ(dry[i], real[i] + " (dry run: the listing was not changed)");
    } else {
      EXPECT_EQ(dry[i], real[i]);
    }
  }
  EXPECT_EQ(run.code, 1);  // area 2 has no listing
}

TEST_F(CliVerifyTest, TheFreeSpaceGuardsRefusalEndsTheAreaWithItsBoxMessage) {
  // Q: is no drive of the board: the guard finds no free space for the
  // CD-ROM listing there.
  MakeBoard(R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\ cdlist=Q:\CDLIST\
area "Nowhere" path=C:\FILES\ cdrom
area "Tidy" path=C:\FILES\
dir C:\FILES\
)");
  CliRun run = Cli({"verify", "1-2"});
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "ERROR 1 Q:\\CDLIST\\ZUVEDEV.1 Insufficient disk space to perform operation!");
  EXPECT_EQ(lines[2], "ERROR 2 C:\\FILES\\ZUVEDEV.BBS cannot open the listing: file not found (DOS error 2)");
  EXPECT_EQ(run.code, 1);
}

TEST_F(CliVerifyTest, AListingThatIsUpToDateGivesOnlyItsSummaryAndExitCodeZero) {
  MakeBoard(R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
area "Tidy" path=C:\FILES\
listing C:\FILES\ZUVEDEV.BBS
  entry A.TXT 5 01-02-99 "Five bytes."
end
file C:\FILES\A.TXT content="12345" date=1999-01-02
)");
  CliRun run = Cli({"verify", "all", "--sizes", "--dates=file"});
  EXPECT_EQ(run.out, "AREA 1 \"Tidy\" verify: ok; 1 entry checked\n");
  EXPECT_EQ(run.code, 0);
}

}  // namespace
}  // namespace shell_tests
