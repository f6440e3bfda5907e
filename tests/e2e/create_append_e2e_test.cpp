// Create/Append in a real terminal: a new listing with an imported and a
// typed description, then an append of one more file, compared byte for
// byte after the program has quit; and an append to a listing a board
// node holds open in a mode that shuts writers out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/e2e_board.h"
#include "e2e/tmux_session.h"
#include "support/listing_text.h"
#include "support/lock_holder.h"

namespace e2e {
namespace {

const std::string kProgram = ROZODEDU_PROGRAM;

// A small board like the demo. HEADER.BBS is a new listing's header, as
// the board writer makes it, to compare the created listing with; the
// appended file waits in C:\SPARE\ until the listing exists.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5 conversion=on
node system_path='c:\bbs' cdlist=C:\BBS\CDLIST\
area "New uploads" path=C:\FILES\NEW\
zip C:\FILES\NEW\TINYTERM.ZIP date=2000-02-11 time=19:42
  member TINYTERM.EXE size=3841
  diz "  TinyTerm 1.3 - a small terminal program" "" "with ANSI colours and Zmodem."
end
file C:\FILES\NEW\UPLOAD.TXT date=2000-02-15 time=10:00 content="Thanks to everyone who uploaded.\r\n"
zip C:\SPARE\ZAPDUP.ZIP date=1999-12-24 time=23:59
  member ZAPDUP.EXE size=9800
  diz "Not taken: FILE_ID.DIZ use is declined for the append"
end
listing C:\SPARE\HEADER.BBS
  header
end
)";

class CreateAppendE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    board_ = MakeBoard(kBoard, true);
  }
  void TearDown() override { RemoveBoard(board_); }

  std::string Host(const std::string& relative) const { return board_.root + "/drives/c/" + relative; }

  // The entry head of a file of the area: the name in 12 columns, then its
  // size (n,nnn) and the file date the board writer set, right-aligned in
  // 21 columns.
  std::string Head(const std::string& name, const std::string& date) const {
    struct stat info{};
    EXPECT_EQ(stat(Host("FILES/NEW/" + name).c_str(), &info), 0) << name;
    const long size = static_cast<long>(info.st_size);
    EXPECT_LT(size, 1000000);
    char thousands[8];
    std::snprintf(thousands, sizeof thousands, "%03ld", size % 1000);
    std::string field = std::to_string(size / 1000) + "," + thousands + "  " + date + "  ";
    return name + std::string(12 - name.size(), ' ') + std::string(21 - field.size(), ' ') + field;
  }

  void Expect(TmuxSession& term, const std::string& text) {
    ASSERT_TRUE(term.WaitFor(text)) << "waiting for " << text << "\n" << term.Screen();
  }

  Board board_;
};

TEST_F(CreateAppendE2E, CreatesAListingAppendsToItAndQuits) {
  TmuxSession term(kProgram, board_.board_dir, board_.environment);
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Main Menu"));

  // Create: area 1, file dates, FILE_ID.DIZ yes, ask for each file.
  term.Type("C");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Enter File Area Number"));
  term.Type("1");
  term.Press("Enter");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Date Choice Menu"));
  term.Type("F");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Utilize FILE_ID.DIZ for description"));
  term.Type("y");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Automatically add each file found?"));
  term.Type("n");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Do you wish to add TINYTERM.ZIP? [y/n]"));
  term.Type("y");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Do you wish to add UPLOAD.TXT? [y/n]"));
  term.Type("y");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Please enter a description for UPLOAD.TXT."));
  ASSERT_NO_FATAL_FAILURE(Expect(term, "1---|---10----|---20----|---30----|---40----|"));
  term.Type("thanks to all uploaders");
  term.Press("Enter");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Line No. 2 ="));
  term.Press("Enter");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Do another? [y/n]?"));
  term.Type("n");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Main Menu"));

  const std::string created = ReadHostFile(Host("SPARE/HEADER.BBS")) + Head("TINYTERM.ZIP", "02-11-00") +
                              "TinyTerm 1.3 - a small terminal program\r\n" +
                              "\x02with ANSI colours and Zmodem.\r\n" + Head("UPLOAD.TXT", "02-15-00") +
                              "Thanks To All Uploaders\r\n";
  EXPECT_EQ(ReadHostFile(Host("FILES/NEW/ZUVEDEV.BBS")), created);

  // A new upload arrives; Append with FILE_ID.DIZ declined types its
  // description. The two listed files are not offered again.
  std::filesystem::rename(Host("SPARE/ZAPDUP.ZIP"), Host("FILES/NEW/ZAPDUP.ZIP"));
  term.Type("C");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Enter File Area Number"));
  term.Type("1");
  term.Press("Enter");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Date Choice Menu"));
  term.Type("F");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Append Existing ZUVEDEV"));
  term.Type("A");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Utilize FILE_ID.DIZ for description"));
  term.Type("n");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Do you wish to add ZAPDUP.ZIP? [y/n]"));
  term.Type("y");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Please enter a description for ZAPDUP.ZIP."));
  term.Type("finds duplicate files");
  term.Press("Enter");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Line No. 2 ="));
  term.Press("Enter");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Would you like to check files against listing? [y/n]?"));
  term.Type("n");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Do another? [y/n]?"));
  term.Type("n");
  ASSERT_NO_FATAL_FAILURE(Expect(term, "Main Menu"));
  term.Type("q");
  EXPECT_EQ(term.WaitForExit(), 0) << term.Screen();

  EXPECT_EQ(ReadHostFile(Host("FILES/NEW/ZUVEDEV.BBS")),
            created + Head("ZAPDUP.ZIP", "12-24-99") + "Finds Duplicate Files\r\n");
  // The import left nothing behind in the start directory.
  EXPECT_FALSE(std::filesystem::exists(Host("BBS/FILE_ID.DIZ")));
}

// A node reads the listing in compatibility mode, which shuts appends out.
// The append waits about 2 s for it, then the run ends through the
// run-time error (as a failed reopen of the listing always did): the
// listing keeps every entry, instead of being created afresh for each
// file added.
TEST(CreateAppendBesideANodeE2E, AnAppendShutOutByANodeEndsWithTheRuntimeErrorAndLosesNothing) {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
  std::string description = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\UP\
)";
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    description += "zip C:\\FILES\\UP\\NEW" + n + ".ZIP\n  member NEW" + n + ".EXE size=100\n  diz \"upload " + n +
                   "\"\nend\n";
  }
  const Board board = MakeBoard(description, true);
  std::vector<std::string> lines = {"Uploads", "======="};
  for (int i = 0; i < 100; ++i) {
    lines.push_back(testing_support::EntryLine("OLD" + std::to_string(i) + ".TXT", "100", "01-01-99", "old entry"));
  }
  const std::string listing_path = board.root + "/drives/c/FILES/UP/ZUVEDEV.BBS";
  const std::string listing = testing_support::Crlf(lines);
  std::ofstream(listing_path, std::ios::binary) << listing;
  {
    testing_support::LockHolder node(listing_path, testing_support::ForeignLock::ModeByte, 12);
    ASSERT_TRUE(node.Held()) << node.error();
    TmuxSession term(kProgram, board.board_dir, board.environment);
    auto expect = [&term](const std::string& text) {
      ASSERT_TRUE(term.WaitFor(text)) << "waiting for " << text << "\n" << term.Screen();
    };
    ASSERT_NO_FATAL_FAILURE(expect("Main Menu"));
    term.Type("C");
    ASSERT_NO_FATAL_FAILURE(expect("Enter File Area Number"));
    term.Type("1");
    term.Press("Enter");
    ASSERT_NO_FATAL_FAILURE(expect("Date Choice Menu"));
    term.Type("F");
    ASSERT_NO_FATAL_FAILURE(expect("Append Existing ZUVEDEV"));
    term.Type("A");
    ASSERT_NO_FATAL_FAILURE(expect("Utilize FILE_ID.DIZ for description"));
    term.Type("y");
    ASSERT_NO_FATAL_FAILURE(expect("Automatically add each file found?"));
    term.Type("y");
    EXPECT_EQ(term.WaitForExit(), 32) << term.Screen();
    EXPECT_NE(term.Screen().find("Runtime error 32"), std::string::npos) << term.Screen();
  }
  EXPECT_EQ(ReadHostFile(listing_path), listing);
  RemoveBoard(board);
}

}  // namespace
}  // namespace e2e
