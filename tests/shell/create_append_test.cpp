// Whole Create/Append runs through the main menu on temporary boards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "listing/listing_format.h"
#include "platform/clock.h"
#include "platform/dos/dos.h"
#include "shell_fixture.h"

namespace shell_tests {
namespace {

std::string Header() {
  std::string text;
  for (const std::string& line : listing::NewListingHeader()) text += line + "\r\n";
  return text;
}

class CreateAppendTest : public ShellTest {
 protected:
  void SetUp() override { platform::SetTodayForTests(platform::CalendarDate{2026, 12, 22}); }
  void TearDown() override { platform::SetTodayForTests(std::nullopt); }

  std::string Head(const std::string& name, const std::string& dos_path) {
    struct stat info{};
    stat(board_->Host(dos_path).c_str(), &info);
    ui::State().UseFileDate = false;
    return listing::EntryHead(name, static_cast<int32_t>(info.st_size));
  }
};

constexpr const char* kNewArea = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5 conversion=on
node system_path=C:\BBS\
area "New" path=C:\FILES\NEW\
file C:\FILES\NEW\A.TXT content="12345"
zip C:\FILES\NEW\B.ZIP
  member B.EXE size=100
  diz "  Bee archive, line one  " "" "second line"
end
)";

TEST_F(CreateAppendTest, CreatesAListingWithATypedAndAnImportedDescription) {
  MakeBoard(kNewArea);
  // C, area 1, today's date, FILE_ID.DIZ yes, ask for each file;
  // A.TXT typed (one line), B.ZIP imported; no other area; quit.
  std::string keys = "C1\rTyn" "y" "alpha text file\r\r" "y" "n" "q";
  EXPECT_EQ(RunToEnd(keys), 0) << screen_.Dump();
  std::string expected = Header() + Head("A.TXT", "C:\\FILES\\NEW\\A.TXT") + "Alpha Text File\r\n" +
                         Head("B.ZIP", "C:\\FILES\\NEW\\B.ZIP") + "Bee archive, line one\r\n" +
                         "\x02second line\r\n";
  EXPECT_EQ(board_->Read("C:\\FILES\\NEW\\ZUVEDEV.BBS"), expected);
  EXPECT_FALSE(board_->Exists("C:\\BBS\\FILE_ID.DIZ"));
}

TEST_F(CreateAppendTest, ANewListingWithNoFileAddedIsTheHeaderAlone) {
  MakeBoard(kNewArea);
  EXPECT_EQ(RunToEnd("C1\rTn" "n" "n" "n" "n" "n" "q"), 0) << screen_.Dump();
  EXPECT_EQ(board_->Read("C:\\FILES\\NEW\\ZUVEDEV.BBS"), Header());
}

TEST_F(CreateAppendTest, DeclinedFilesCanBeErasedFromTheDisk) {
  MakeBoard(kNewArea);
  // A.TXT: not added, erased; B.ZIP: not added, kept.
  EXPECT_EQ(RunToEnd("C1\rTn" "ny" "nn" "n" "q"), 0) << screen_.Dump();
  EXPECT_FALSE(board_->Exists("C:\\FILES\\NEW\\A.TXT"));
  EXPECT_TRUE(board_->Exists("C:\\FILES\\NEW\\B.ZIP"));
}

TEST_F(CreateAppendTest, AutomaticAddTakesEveryArchiveDescriptionWithoutAsking) {
  MakeBoard(kNewArea);
  // FILE_ID.DIZ yes, add automatically yes: A.TXT still needs typing.
  EXPECT_EQ(RunToEnd("C1\rTyy" "plain text file\r\r" "n" "q"), 0) << screen_.Dump();
  std::string listing = board_->Read("C:\\FILES\\NEW\\ZUVEDEV.BBS");
  EXPECT_NE(listing.find("Plain Text File\r\n"), std::string::npos);
  EXPECT_NE(listing.find("Bee archive, line one\r\n\x02second line\r\n"), std::string::npos);
}

constexpr const char* kListedArea = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Listed" path=C:\FILES\OLD\
listing C:\FILES\OLD\ZUVEDEV.BBS
  line "Our files"
  entry BA.ZIP 10 01-02-99 "Listed under a longer name"
  entry GONE.TXT 10 01-02-99 "No longer on the disk"
  cont "its second line"
end
file C:\FILES\OLD\A.ZIP size=10
file C:\FILES\OLD\ROZODEDU.EXE size=10
file C:\FILES\OLD\c.txt content="1234567"
file C:\FILES\OLD\.hidden size=3
dir C:\FILES\OLD\SUBDIR\
)";

TEST_F(CreateAppendTest, AppendOffersOnlyUnlistedFilesAndThenTheCheck) {
  MakeBoard(kListedArea);
  std::string before = board_->Read("C:\\FILES\\OLD\\ZUVEDEV.BBS");
  // Append; A.ZIP is offered (BA.ZIP is another name) and added, then
  // C.TXT; the listing, the program's file, the hidden file and the folder
  // are never offered; the check is declined; no other area.
  EXPECT_EQ(RunToEnd("C1\rTAn" "y" "an archive\r\r" "y" "cee text file\r\r" "n" "n" "q"), 0) << screen_.Dump();
  EXPECT_EQ(board_->Read("C:\\FILES\\OLD\\ZUVEDEV.BBS"),
            before + Head("A.ZIP", "C:\\FILES\\OLD\\A.ZIP") + "an archive\r\n" +
                Head("C.TXT", "C:\\FILES\\OLD\\c.txt") + "cee text file\r\n");
}

TEST_F(CreateAppendTest, TheCheckAfterAnAppendPurgesEntriesOfMissingFiles) {
  MakeBoard(kListedArea);
  // A.ZIP and C.TXT declined and kept; the check runs: BA.ZIP and GONE.TXT
  // are missing, BA.ZIP is kept and GONE.TXT purged with its continuation.
  EXPECT_EQ(RunToEnd("C1\rTAn" "nn" "nn" "y" "N" "Y" "n" "q"), 0) << screen_.Dump();
  EXPECT_EQ(board_->Read("C:\\FILES\\OLD\\ZUVEDEV.BBS"),
            "Our files\r\nBA.ZIP" + std::string(6, ' ') + "    0,010  01-02-99  Listed under a longer name\r\n");
}

TEST_F(CreateAppendTest, CreateForAnExistingListingDiscardsItsLines) {
  MakeBoard(kListedArea);
  EXPECT_EQ(RunToEnd("C1\rTCn" "nn" "nn" "n" "q"), 0) << screen_.Dump();
  EXPECT_EQ(board_->Read("C:\\FILES\\OLD\\ZUVEDEV.BBS"), Header());
}

TEST_F(CreateAppendTest, EscAtAnAddPromptEndsTheCommandWithTheListingClosed) {
  MakeBoard(kNewArea);
  EXPECT_EQ(RunToEnd("C1\rTn" "\x1B" "q"), 0) << screen_.Dump();
  EXPECT_EQ(board_->Read("C:\\FILES\\NEW\\ZUVEDEV.BBS"), Header());
}

TEST_F(CreateAppendTest, EscAtTheEarlyQuestionsTouchesNothing) {
  for (const std::string& keys : {std::string("C1\r\x1B"), std::string("C1\rT\x1B"),
                                  std::string("C1\rTy\x1B")}) {
    MakeBoard(kNewArea);
    EXPECT_EQ(RunToEnd(keys + "q"), 0) << keys << screen_.Dump();
    EXPECT_FALSE(board_->Exists("C:\\FILES\\NEW\\ZUVEDEV.BBS")) << keys;
  }
}

constexpr const char* kMissingDirectory = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Missing" path=C:\FILES\MISSING\
dir C:\FILES\
)";

TEST_F(CreateAppendTest, AMissingDirectoryIsOfferedAndCreated) {
  MakeBoard(kMissingDirectory);
  EXPECT_EQ(RunToEnd("C1\r" "Y" "Tn" "n" "q"), 0) << screen_.Dump();
  EXPECT_TRUE(board_->Exists("C:\\FILES\\MISSING"));
  EXPECT_EQ(board_->Read("C:\\FILES\\MISSING\\ZUVEDEV.BBS"), Header());
}

TEST_F(CreateAppendTest, DecliningToCreateTheDirectoryReturnsToTheMenu) {
  MakeBoard(kMissingDirectory);
  RunUntilWaiting("C1\r");
  EXPECT_EQ(screen_.Text(19, 12, 11), "\xD5\xCD[ Error ]");
  EXPECT_EQ(screen_.Text(22, 14, 40), "Configured download path does not exist!");
  EXPECT_EQ(screen_.Text(25, 16, 35), "Create configured directory? [Y/n] ");
  EXPECT_EQ(screen_.Attr(22, 14), 0x4F);

  MakeBoard(kMissingDirectory);
  EXPECT_EQ(RunToEnd("C1\r" "n" "q"), 0);
  EXPECT_FALSE(board_->Exists("C:\\FILES\\MISSING"));
  EXPECT_EQ(platform::dos::CurrentDrive(), 2);
}

TEST_F(CreateAppendTest, ADirectoryThatCannotBeCreatedGetsTheMagentaBox) {
  MakeBoard(R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Deep" path=C:\NOT\THERE\AT\ALL\
)");
  RunUntilWaiting("C1\rY");
  EXPECT_EQ(screen_.Text(22, 14, 38), "Unable to create configured directory!");
  EXPECT_EQ(screen_.Text(20, 16, 43), "Press your favorite key to abort operation!");
  EXPECT_EQ(screen_.Attr(22, 14), 0x5F);
}

TEST_F(CreateAppendTest, APathWithoutADriveLetterIsRefusedWithABox) {
  MakeBoard(R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Odd" path=FILES\NEW\
)");
  RunUntilWaiting("C1\r");
  EXPECT_EQ(screen_.Text(22, 14, 36), "Configured path has no drive letter!");
}

}  // namespace
}  // namespace shell_tests
