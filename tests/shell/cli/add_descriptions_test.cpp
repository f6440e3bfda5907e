// add for files without a FILE_ID.DIZ: descriptions from a list the
// command line names, from the area's DESCRIPT.ION and a default, in that
// order after FILE_ID.DIZ, each written as the same text typed at the menu
// would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "cli_fixture.h"

namespace shell_tests {
namespace {

constexpr const char* kListing = "C:\\FILES\\NEW\\ZUVEDEV.BBS";

// Conversion on and three lines allowed, so that the layout shows.
// AREAONLY.GIF is described only by the area's DESCRIPT.ION, LISTED.TXT by
// both lists, NODIZ.ZIP only by the given list, NOWHERE.EXE by neither.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=3 conversion=on
node system_path=C:\BBS\
area "New" path=C:\FILES\NEW\
zip C:\FILES\NEW\WITHDIZ.ZIP date=2000-02-11
  member W.EXE size=100
  diz "from its own file_id.diz"
end
zip C:\FILES\NEW\NODIZ.ZIP date=2000-02-12
  member X.EXE size=10
end
file C:\FILES\NEW\LISTED.TXT content="text" date=2000-02-13
file C:\FILES\NEW\AREAONLY.GIF size=300 date=2000-02-14
file C:\FILES\NEW\NOWHERE.EXE size=20 date=2000-02-15
file C:\FILES\NEW\descript.ion <<TEXT
listed.txt From the area's own list, not used
areaonly.gif the logo of the board, drawn by a caller in nineteen ninety-four; it needs three lines and then some more words that are dropped
withdiz.zip Not used: the archive describes itself
TEXT
)";

constexpr const char* kGiven = "listed.txt   from the given list\nnodiz.zip    given for the archive\n             | without a FILE_ID.DIZ\n";

const char* kAreaOnly =
    "the logo of the board, drawn by a caller in nineteen ninety-four; it needs three lines and then some "
    "more words that are dropped";

class CliAddDescriptionsTest : public CliTest {
 protected:
  std::string WriteGiven(const std::string& bytes) {
    const std::string path = board_->root() + "/given.bbs";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(CliAddDescriptionsTest, EachSourceInTurnWritesWhatTypingTheSameTextWrites) {
  // At the menu: Create/Append with FILE_ID.DIZ, asking for each file; the
  // texts the command line takes from its sources typed in by hand, and
  // DESCRIPT.ION (offered there as any file) neither added nor erased.
  const std::string keys = std::string("C1\rFyn") +
                           "y" + kAreaOnly + "\r" +                              // AREAONLY.GIF
                           "nn" +                                                // DESCRIPT.ION
                           "yfrom the given list\r\r" +                          // LISTED.TXT
                           "ygiven for the archive without a FILE_ID.DIZ\r\r" +  // NODIZ.ZIP
                           "yUploaded by a caller\r\r" +                         // NOWHERE.EXE
                           "y" +                                                 // WITHDIZ.ZIP
                           "n" "q";
  const std::string by_menu = ByMenu(kBoard, keys, kListing);

  MakeBoard(kBoard);
  CliRun run = Cli({"add", "1", "--descriptions", WriteGiven(kGiven), "--default-description",
                    "Uploaded by a caller"});
  EXPECT_EQ(board_->Read(kListing), by_menu);
  EXPECT_NE(by_menu.find("AREAONLY.GIF    0,300  02-14-00  The Logo Of The Board, Drawn By A Caller\r\n"
                         "\x02In Nineteen Ninety-Four; It Needs Three\r\n\x02Lines And Then Some More Words That Are\r\n"
                         "LISTED.TXT"),
            std::string::npos)
      << by_menu;
  EXPECT_NE(by_menu.find("from its own file_id.diz"), std::string::npos);  // imported, not converted
  EXPECT_EQ(by_menu.find("DESCRIPT.ION"), std::string::npos);
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ADDED 1 AREAONLY.GIF described by DESCRIPT.ION",
                                "ADDED 1 LISTED.TXT described by the descriptions file",
                                "ADDED 1 NODIZ.ZIP described by the descriptions file",
                                "ADDED 1 NOWHERE.EXE with the default description",
                                "ADDED 1 WITHDIZ.ZIP",
                                "AREA 1 \"New\" add: ok; 5 files, 5 added",
                            }));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(board_->Exists("C:\\FILES\\NEW\\descript.ion"));
}

TEST_F(CliAddDescriptionsTest, WithoutADefaultOnlyTheFilesNoListDescribesAreSkipped) {
  MakeBoard(kBoard);
  CliRun run = Cli({"add", "1"});
  std::vector<std::string> lines = Lines(run.out);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ADDED 1 AREAONLY.GIF described by DESCRIPT.ION",
                       "ADDED 1 LISTED.TXT described by DESCRIPT.ION",
                       "SKIPPED 1 NODIZ.ZIP no FILE_ID.DIZ in the archive; needs a typed description",
                       "SKIPPED 1 NOWHERE.EXE not an archive; needs a typed description",
                       "ADDED 1 WITHDIZ.ZIP",
                       "AREA 1 \"New\" add: needs attention; 5 files, 3 added, 2 skipped",
                   }));
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(board_->Read(kListing).find("LISTED.TXT      0,004  02-13-00  From The Area'S Own List, Not Used\r\n"),
            std::string::npos)
      << board_->Read(kListing);
}

TEST_F(CliAddDescriptionsTest, AnEmptyFileIdDizCountsAsNone) {
  MakeBoard(std::string(kBoard) + R"(
zip C:\FILES\NEW\BLANK.ZIP date=2000-02-16
  member FILE_ID.DIZ content="  \r\n\r\n"
end
)");
  CliRun run = Cli({"add", "1", "--only", "blank.zip", "--default-description", "Caf\xC3\xA9 menu"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ADDED 1 BLANK.ZIP with the default description",
                                "AREA 1 \"New\" add: ok; 1 file, 1 added, 5 excluded",
                            }));
  // The default is taken from the locale's UTF-8 into code page 437.
  EXPECT_NE(board_->Read(kListing).find("BLANK.ZIP  ") , std::string::npos);
  EXPECT_NE(board_->Read(kListing).find("Caf\x82 Menu\r\n"), std::string::npos) << board_->Read(kListing);
}

TEST_F(CliAddDescriptionsTest, ARealFilesBbsOfAnotherBoardIsUsedAndItsUnusableLinesAreNamed) {
  const std::string files_bbs = std::string(ROZODEDU_SOURCE_DIR) + "/tests/builder/data/FILES.BBS";
  MakeBoard(R"(
board C:\BBS\
system C:\BBS\ desc_lines=2
node system_path=C:\BBS\
area "Moved" path=C:\FILES\MOVED\
file C:\FILES\MOVED\QMODEM.ZIP size=1000 date=1995-05-05
file C:\FILES\MOVED\lister.com size=200 date=1994-04-04
file C:\FILES\MOVED\OTHER.DOC size=20 date=1994-04-04
file C:\FILES\MOVED\DESCRIPT.ION <<TEXT
other.doc Described here
[broken line
TEXT
)");
  CliRun run = Cli({"add", "moved", "--descriptions", files_bbs});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "UNREADABLE " + files_bbs + " line 1: '====' is not a DOS file name",
                                "UNREADABLE " + files_bbs + " line 14: 'very-long-name.zip' is not a DOS file name",
                                "UNREADABLE " + files_bbs +
                                    " line 16: CHESS.EXE is described again; the first description is used",
                                "UNREADABLE " + files_bbs + " line 17: '[end' is not a DOS file name",
                                "UNREADABLE 1 C:\\FILES\\MOVED\\DESCRIPT.ION line 2: '[broken' is not a DOS file name",
                                "ADDED 1 LISTER.COM described by the descriptions file",
                                "ADDED 1 OTHER.DOC described by DESCRIPT.ION",
                                "ADDED 1 QMODEM.ZIP described by the descriptions file",
                                "AREA 1 \"Moved\" add: needs attention; 3 files, 3 added, 1 description line unreadable",
                            }));
  // Every problem goes to standard error as well, for cron to mail.
  EXPECT_EQ(run.err.find("ADDED"), std::string::npos);
  EXPECT_NE(run.err.find("line 17: '[end' is not a DOS file name"), std::string::npos);
  EXPECT_EQ(run.code, 1);
  const std::string listing = board_->Read("C:\\FILES\\MOVED\\ZUVEDEV.BBS");
  EXPECT_NE(listing.find("LISTER.COM      0,200  04-04-94  Lists text files of any size, with search.\r\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("QMODEM.ZIP      1,000  05-05-95  QModem 4.5 terminal program with a dialing\r\n"
                         "\x02" "directory and ZModem transfers.\r\n"),
            std::string::npos)
      << listing;
}

TEST_F(CliAddDescriptionsTest, ADescriptionsFileThatCannotBeReadStopsTheRunBeforeAnythingChanges) {
  MakeBoard(kBoard);
  const TreeState before = Snapshot(board_->root());
  CliRun run = Cli({"add", "1", "--descriptions", board_->root() + "/c"});  // a directory
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("cannot read the descriptions file " + board_->root() + "/c: not a regular file"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Snapshot(board_->root()), before);
}

}  // namespace
}  // namespace shell_tests
