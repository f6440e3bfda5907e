// A listing that is a symbolic link on the host, as sysops link one to
// where a web page reads it: verify and sort replace the file the link
// names and keep the link, add writes through it; a link that leads
// nowhere, or to a file no drive reaches, is reported and nothing changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cli_fixture.h"
#include "platform/dos/dos.h"

namespace shell_tests {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListing = "C:\\FILES\\ZUVEDEV.BBS";
constexpr const char* kTarget = "C:\\WWW\\LIST.TXT";

constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\
dir C:\FILES\
listing C:\WWW\LIST.TXT
  entry B.ZIP 1 01-01-99 "Second by name"
  entry A.ZIP 99 01-01-99 "First by name, size wrong"
end
file C:\FILES\A.ZIP size=5 date=1999-01-01
file C:\FILES\B.ZIP size=1 date=1999-01-01
file C:\FILES\C.ZIP size=3 date=1999-01-01
)";

class CliLinkedListingTest : public CliTest {
 protected:
  // The listing's name in the area becomes a link to `to` (a host path).
  void LinkListing(const std::string& to) {
    const std::string link = board_->Host("C:\\FILES\\") + "/ZUVEDEV.BBS";
    fs::remove(link);
    ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
    platform::dos::ResetDos();
  }
  std::string LinkPath() const { return board_->Host("C:\\FILES\\") + "/ZUVEDEV.BBS"; }
  bool LinkLeadsTo(const std::string& to) const {
    return fs::is_symlink(LinkPath()) && fs::read_symlink(LinkPath()) == to;
  }
};

TEST_F(CliLinkedListingTest, VerifyAndSortReplaceTheFileTheLinkNamesAndKeepTheLink) {
  MakeBoard(kBoard);
  const std::string target = board_->Host(kTarget);
  LinkListing(target);
  CliRun run = Cli({"verify", "1", "--sizes"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(LinkLeadsTo(target));
  EXPECT_NE(board_->Read(kTarget).find("A.ZIP           0,005"), std::string::npos) << board_->Read(kTarget);
  run = Cli({"sort", "1", "--by=name"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(LinkLeadsTo(target));
  EXPECT_EQ(board_->Read(kTarget).rfind("A.ZIP", 0), 0u) << board_->Read(kTarget);
  // add writes through the same link: both names show one file.
  run = Cli({"add", "1", "--default-description", "Third"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(LinkLeadsTo(target));
  EXPECT_NE(board_->Read(kTarget).find("C.ZIP"), std::string::npos);
  EXPECT_EQ(board_->Read(kListing), board_->Read(kTarget));
  // No new copy is left beside the target or the link.
  EXPECT_FALSE(board_->Exists("C:\\WWW\\ZUVEDEV.$$$"));
  EXPECT_FALSE(board_->Exists("C:\\WWW\\!@#$%^&.#@!"));
  EXPECT_FALSE(board_->Exists("C:\\FILES\\ZUVEDEV.$$$"));
}

TEST_F(CliLinkedListingTest, ALinkThatPointsNowhereIsReportedAndNoFileIsMade) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", "1", "--sizes"}, std::vector<std::string>{"sort", "1", "--by=name"},
        std::vector<std::string>{"add", "1", "--default-description", "New"}}) {
    MakeBoard(kBoard);
    const std::string nowhere = board_->Host("C:\\WWW\\") + "/GONE.TXT";
    LinkListing(nowhere);
    CliRun run = Cli(args);
    EXPECT_EQ(run.code, 1) << args[0];
    EXPECT_NE(run.out.find("ERROR 1 C:\\FILES\\ZUVEDEV.BBS is a symbolic link that points nowhere"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(nowhere)) << args[0];
    EXPECT_TRUE(LinkLeadsTo(nowhere)) << args[0];
  }
}

TEST_F(CliLinkedListingTest, ATargetNoNewCopyCanBeWrittenBesideIsReportedAndLeftAlone) {
  // On no mapped drive.
  MakeBoard(kBoard);
  const std::string outside = board_->root() + "/outside.txt";
  fs::copy_file(board_->Host(kTarget), outside);
  LinkListing(outside);
  const std::string before = ReadHost(outside);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", "1", "--sizes"}, std::vector<std::string>{"sort", "1", "--by=name"}}) {
    CliRun run = Cli(args);
    EXPECT_EQ(run.code, 1) << args[0];
    EXPECT_NE(run.out.find("is a symbolic link to a file on no mapped drive"), std::string::npos) << run.out;
    EXPECT_EQ(ReadHost(outside), before);
    EXPECT_TRUE(LinkLeadsTo(outside));
  }
  // In a directory where the new copy cannot be made (a directory of its
  // name stands in the way, as a directory without write access would).
  MakeBoard(kBoard);
  LinkListing(board_->Host(kTarget));
  fs::create_directory(board_->Host("C:\\WWW\\") + "/ZUVEDEV.$$$");
  const std::string target_before = board_->Read(kTarget);
  CliRun run = Cli({"verify", "1", "--sizes"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("ERROR 1 C:\\WWW\\ZUVEDEV.$$$ cannot create the new listing: "), std::string::npos)
      << run.out;
  EXPECT_EQ(board_->Read(kTarget), target_before);
  EXPECT_TRUE(LinkLeadsTo(board_->Host(kTarget)));
}

}  // namespace
}  // namespace shell_tests
