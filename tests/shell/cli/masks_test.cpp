// --only and --exclude: the DOS wildcard rule without regard to case, for
// add and verify; what they leave out is counted, never purged, never
// changed.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "listing/file_masks.h"

namespace shell_tests {
namespace {

TEST(FileMasks, TheDosWildcardRuleWithoutRegardToCase) {
  struct Case {
    listing::FileMasks masks;
    std::string name;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {{}, "ANY.ZIP", true},
      {{{"*.*"}, {}}, "README", true},
      {{{"*.*"}, {}}, "A.ZIP", true},
      {{{"*.gif"}, {}}, "LOGO.GIF", true},
      {{{"*.GIF"}, {}}, "logo.gif", true},
      {{{"*"}, {}}, "README", true},          // * alone: names without an extension
      {{{"*"}, {}}, "A.ZIP", false},
      {{{"A?.ZIP"}, {}}, "AB.ZIP", true},
      {{{"A?.ZIP"}, {}}, "ABC.ZIP", false},
      {{{"A?.ZIP"}, {}}, "A.ZIP", true},      // ? matches the blank padding too, as in DOS
      {{{"*.ZIP", "*.ARJ"}, {}}, "OLD.ARJ", true},
      {{{"*.ZIP"}, {"B*.*"}}, "BIG.ZIP", false},  // exclude wins
      {{{}, {"*.TXT", "*.LST"}}, "CALLERS.LST", false},
      {{{}, {"*.TXT"}}, "CALLERS.LST", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listing::MasksAdmit(c.masks, c.name), c.admitted) << c.name;
  }
}

constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\
zip C:\FILES\A.ZIP
  member A.EXE size=10
  diz "First archive"
end
zip C:\FILES\BIG.ZIP
  member B.EXE size=10
  diz "Big archive"
end
file C:\FILES\LOGO.GIF size=40
file C:\FILES\NOTES.TXT size=30
)";

class CliMasksTest : public CliTest {};

TEST_F(CliMasksTest, AddWorksOnlyOnTheFilesTheMasksLetThrough) {
  MakeBoard(kBoard);
  CliRun run = Cli({"add", "1", "--only", "*.zip", "--only", "*.Gif", "--exclude", "b*.*",
                    "--default-description", "A picture for the board"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ADDED 1 A.ZIP",
                                "ADDED 1 LOGO.GIF with the default description",
                                "AREA 1 \"Uploads\" add: ok; 2 files, 2 added, 2 excluded",
                            }));
  EXPECT_EQ(run.code, 0);
  const std::string listing = board_->Read("C:\\FILES\\ZUVEDEV.BBS");
  EXPECT_EQ(listing.find("BIG.ZIP"), std::string::npos);
  EXPECT_EQ(listing.find("NOTES.TXT"), std::string::npos);

  // --verbose names them; the next night they are still left out, quietly.
  run = Cli({"add", "1", "--exclude", "*.TXT", "--exclude", "BIG.ZIP", "--verbose"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "CHECKED 1 A.ZIP",
                                "EXCLUDED 1 BIG.ZIP",
                                "CHECKED 1 LOGO.GIF",
                                "EXCLUDED 1 NOTES.TXT",
                                "AREA 1 \"Uploads\" add: ok; 2 files, 0 added, 2 already listed, 2 excluded",
                            }));
  run = Cli({"add", "1", "--exclude", "*.TXT", "--exclude", "BIG.ZIP", "--quiet"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.code, 0);
}

TEST_F(CliMasksTest, AMaskThatMatchesNothingTonightIsNoError) {
  MakeBoard(kBoard);
  CliRun run = Cli({"add", "1", "--only", "*.ARJ"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"AREA 1 \"Uploads\" add: ok; 0 files, 0 added, 4 excluded"}));
  EXPECT_EQ(run.code, 0);
}

TEST_F(CliMasksTest, VerifyCopiesTheEntriesLeftOutUnchangedAndNeverPurgesThem) {
  MakeBoard(R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\
listing C:\FILES\ZUVEDEV.BBS
  line "Header"
  entry GONE.TXT 10 01-02-99 "Gone, but left out by the masks"
  cont "with its second line"
  entry LOST.ZIP 10 01-02-99 "Gone and purged"
  cont "its second line goes too"
  entry KEPT.TXT 99 01-02-99 "Wrong size, left out"
  entry SIZED.ZIP 99 01-02-99 "Wrong size, fixed"
end
file C:\FILES\KEPT.TXT size=5 date=1999-01-02
file C:\FILES\SIZED.ZIP size=5 date=1999-01-02
)");
  const std::string before = board_->Read("C:\\FILES\\ZUVEDEV.BBS");
  CliRun run = Cli({"verify", "1", "--sizes", "--purge-missing", "--exclude", "*.txt"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "PURGED 1 LOST.ZIP",
                                "SIZE 1 SIZED.ZIP 0,099 -> 0,005",
                                "AREA 1 \"Uploads\" verify: ok; 2 entries checked, 1 purged, 1 size changed, 2 excluded",
                            }));
  std::string expected = before;
  const size_t lost = expected.find("LOST.ZIP");
  expected.erase(lost, expected.find("KEPT.TXT") - lost);
  const size_t sized = expected.find("SIZED.ZIP");
  expected.replace(sized + 12, 11, "    0,005  ");
  EXPECT_EQ(board_->Read("C:\\FILES\\ZUVEDEV.BBS"), expected);

  // With --only the same: what it does not name stays as it is.
  run = Cli({"verify", "1", "--sizes", "--purge-missing", "--only", "KEPT.*", "--verbose"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "EXCLUDED 1 GONE.TXT",
                                "CHECKED 1 KEPT.TXT",
                                "SIZE 1 KEPT.TXT 0,099 -> 0,005",
                                "EXCLUDED 1 SIZED.ZIP",
                                "AREA 1 \"Uploads\" verify: ok; 1 entry checked, 1 size changed, 2 excluded",
                            }));
  EXPECT_NE(board_->Read("C:\\FILES\\ZUVEDEV.BBS").find("GONE.TXT"), std::string::npos);
}

}  // namespace
}  // namespace shell_tests
