// add from the command line: the listing the menu's Create/Append writes
// with FILE_ID.DIZ and automatic add, files that need typing skipped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include "cli_fixture.h"
#include "platform/archive/zip_fixtures.h"

namespace shell_tests {
namespace {

constexpr const char* kNewListing = "C:\\FILES\\NEW\\ZUVEDEV.BBS";
constexpr const char* kOldListing = "C:\\FILES\\OLD\\ZUVEDEV.BBS";

// Area 1 has no listing yet: an archive with a description, one without,
// one whose FILE_ID.DIZ is blank, and a text file. Area 2 has a listing
// that names one of its files. Area 3's directory is missing.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5 conversion=on
node system_path=C:\BBS\
area "New" path=C:\FILES\NEW\
area "Listed" path=C:\FILES\OLD\
area "Missing" path=C:\FILES\MISSING\
zip C:\FILES\NEW\B.ZIP date=2000-02-11
  member B.EXE size=100
  diz "  Bee archive, line one  " "" "second line"
end
zip C:\FILES\NEW\NODIZ.ZIP date=2000-02-12
  member README.TXT content="hello"
end
zip C:\FILES\NEW\BLANK.ZIP date=2000-02-13
  member FILE_ID.DIZ content="   \r\n\r\n"
end
file C:\FILES\NEW\A.TXT content="12345" date=2000-02-14
listing C:\FILES\OLD\ZUVEDEV.BBS
  line "Our files"
  entry KEPT.ZIP 10 01-02-99 "Listed already"
end
zip C:\FILES\OLD\KEPT.ZIP
  member K.EXE size=10
  diz "Kept as it is"
end
zip C:\FILES\OLD\NEWER.ZIP date=2000-03-01
  member N.EXE size=50
  diz "Newer upload" "with two lines"
end
)";

// At the add prompt of the menu's automatic add, a file without an
// imported description gets the typing screen: two empty passes and the
// key after the refusal leave it out, as the command line does.
const std::string kRefuseTyping = "\r\rx";

class CliAddTest : public CliTest {};

TEST_F(CliAddTest, ANewListingIsWhatAutomaticAddWritesWithTheTypedOnesLeftOut) {
  // Create/Append, area 1, file dates, FILE_ID.DIZ yes, add automatically;
  // A.TXT and NODIZ.ZIP refused at the typing screen; no other area.
  const std::string by_menu =
      ByMenu(kBoard, "C1\rFyy" + kRefuseTyping + kRefuseTyping + "n" "q", kNewListing);
  CliRun run;
  const std::string by_cli = ByCli(kBoard, {"add", "1"}, kNewListing, &run);
  EXPECT_EQ(by_cli, by_menu);
  EXPECT_NE(by_cli.find("Bee archive, line one\r\n\x02second line\r\n"), std::string::npos) << by_cli;
  EXPECT_EQ(by_cli.find("NODIZ"), std::string::npos);

  std::vector<std::string> lines = Lines(run.out);
  std::sort(lines.begin(), lines.end() - 1);  // the walk's order is the directory's
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ADDED 1 B.ZIP",
                       "SKIPPED 1 A.TXT not an archive; needs a typed description",
                       "SKIPPED 1 BLANK.ZIP its FILE_ID.DIZ holds no text; needs a typed description",
                       "SKIPPED 1 NODIZ.ZIP no FILE_ID.DIZ in the archive; needs a typed description",
                       "AREA 1 \"New\" add: needs attention; 4 files, 1 added, 3 skipped",
                   }));
  EXPECT_EQ(run.code, 1);  // skipped files need a typed description
  for (const char* file : {"A.TXT", "B.ZIP", "NODIZ.ZIP", "BLANK.ZIP"}) {
    EXPECT_TRUE(board_->Exists(std::string("C:\\FILES\\NEW\\") + file)) << file;
  }
  EXPECT_FALSE(board_->Exists("C:\\BBS\\FILE_ID.DIZ"));
}

TEST_F(CliAddTest, AnAppendIsWhatTheMenuAppendsAndListedFilesAreLeftAlone) {
  // Append, FILE_ID.DIZ, automatic; the check afterwards declined.
  const std::string by_menu = ByMenu(kBoard, "C2\rFAyy" "n" "n" "q", kOldListing);
  CliRun run;
  const std::string by_cli = ByCli(kBoard, {"add", "2"}, kOldListing, &run);
  EXPECT_EQ(by_cli, by_menu);
  EXPECT_EQ(by_cli.rfind("Our files\r\nKEPT.ZIP", 0), 0u) << by_cli;
  EXPECT_NE(by_cli.find("Newer upload\r\n\x02with two lines\r\n"), std::string::npos);
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ADDED 2 NEWER.ZIP",
                                "AREA 2 \"Listed\" add: ok; 2 files, 1 added, 1 already listed",
                            }));
  EXPECT_EQ(run.code, 0);
}

TEST_F(CliAddTest, CreateAndTodaysDateAreTheMenusCreateAndToday) {
  struct Case {
    std::string keys;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"C2\rFCyy" "n" "q", {"add", "2", "--create"}},
      {"C2\rTCyy" "n" "q", {"add", "2", "--create", "--dates=today"}},
      {"C2\rTAyy" "n" "n" "q", {"add", "2", "--dates", "today"}},
  };
  for (const Case& c : cases) {
    const std::string by_menu = ByMenu(kBoard, c.keys, kOldListing);
    const std::string by_cli = ByCli(kBoard, c.args, kOldListing);
    EXPECT_EQ(by_cli, by_menu) << c.keys;
  }
  const std::string created = ByCli(kBoard, {"add", "2", "--create", "--dates=today"}, kOldListing);
  EXPECT_EQ(created.find("Our files"), std::string::npos);
  EXPECT_NE(created.find("KEPT.ZIP"), std::string::npos);
  EXPECT_NE(created.find("12-22-26  Newer upload"), std::string::npos) << created;
}

TEST_F(CliAddTest, AMissingDownloadDirectoryIsReportedAndNotCreated) {
  MakeBoard(kBoard);
  CliRun run = Cli({"add", "3"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ERROR 3 C:\\FILES\\MISSING\\ directory missing",
                                "AREA 3 \"Missing\" add: failed; nothing was added",
                            }));
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, run.out);

  // Chosen by its name, it is passed over and the run goes on.
  run = Cli({"add", "missing"});
  EXPECT_EQ(run.out, "AREA 3 \"Missing\" add: directory missing\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
  EXPECT_FALSE(board_->Exists("C:\\FILES\\MISSING"));
  // The start directory is current again for whatever follows.
  EXPECT_EQ(platform::dos::CurrentDrive(), 2);
}

// The disk full: the write that fails is the listing's, and it is told as
// such. The description itself needs no room on the disk (it is taken in
// memory), so it is never reported as missing. With generations on, the
// first write is the old listing's generation: it fails and nothing is
// appended.
TEST_F(CliAddTest, ADiskFullIsToldAsAWriteFailureNotAsAMissingDescription) {
  struct Case {
    bool generations;
    const char* says;
  };
  for (const Case& c : {Case{false, "disk write error"}, Case{true, "cannot keep a generation: "}}) {
    SCOPED_TRACE(c.says);
    MakeBoard(kBoard);
    const std::string old_listing = board_->Read(kOldListing);
    if (!c.generations) setenv("ROZODEDU_GENERATIONS", "off", 1);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit full{1, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    CliRun run = Cli({"add", "2"});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    unsetenv("ROZODEDU_GENERATIONS");
    EXPECT_EQ(run.out.find("FILE_ID.DIZ"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ERROR 2 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(board_->Read(kOldListing), old_listing);
  }
}

// Archives that cannot give their description say why on the command line.
TEST_F(CliAddTest, EncryptedAndTruncatedArchivesAreReportedAsSuch) {
  MakeBoard(kBoard);
  const std::string good = board_->Read("C:\\FILES\\OLD\\NEWER.ZIP");
  board_->Write("C:\\FILES\\OLD\\NEWER.ZIP", good.substr(0, good.size() - 30));
  zip_fixtures::WriteZip(board_->Host("C:\\FILES\\OLD\\SECRET.ZIP"),
                         {{"FILE_ID.DIZ", "A secret description"}}, "zip:encryption=zipcrypt", "password");
  CliRun run = Cli({"add", "2"});
  std::vector<std::string> lines = Lines(run.out);
  std::sort(lines.begin(), lines.end() - 1);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "SKIPPED 2 NEWER.ZIP the archive is damaged or truncated; needs a typed description",
                       "SKIPPED 2 SECRET.ZIP the archive is encrypted; needs a typed description",
                       "AREA 2 \"Listed\" add: needs attention; 3 files, 0 added, 2 skipped, 1 already listed",
                   }));
  EXPECT_EQ(run.code, 1);
}

TEST_F(CliAddTest, ADryRunWritesNothingAndReportsWhatWouldBeAdded) {
  MakeBoard(kBoard);
  std::vector<std::string> real = Lines(Cli({"add", "1-2"}).out);

  MakeBoard(kBoard);
  const TreeState before = Snapshot(board_->root());
  CliRun run = Cli({"add", "1-2", "--dry-run"});
  EXPECT_EQ(Snapshot(board_->root()), before);
  EXPECT_FALSE(board_->Exists(kNewListing));
  std::vector<std::string> dry = Lines(run.out);
  ASSERT_EQ(dry.size(), real.size()) << run.out;
  for (size_t i = 0; i < real.size(); ++i) {
    EXPECT_EQ(dry[i], real[i].rfind("AREA ", 0) == 0 ? real[i] + " (dry run: nothing was written)" : real[i]);
  }
  EXPECT_EQ(run.code, 1);

  // With --create the old listing's entries do not count as listed.
  run = Cli({"add", "2", "--create", "--dry-run"});
  EXPECT_EQ(Snapshot(board_->root()), before);
  EXPECT_NE(run.out.find("ADDED 2 KEPT.ZIP\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace shell_tests
