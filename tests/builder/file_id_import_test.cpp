// Descriptions taken from the FILE_ID.DIZ of real archives written by the
// board writer: what reaches the listing, when the archive is not opened at
// all, and the stale FILE_ID.DIZ of the start directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "description_fixture.h"
#include "ui/popup.h"

namespace builder_tests {
namespace {

constexpr const char* kTyped = "typed in by hand\r\r";

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string Cont(const std::string& text) { return "\x02" + text; }

class FileIdImportTest : public DescriptionTest {
 protected:
  // After an import nothing is typed and the step returns false. The
  // description is taken in memory: with no stale file to delete, the start
  // directory is not touched at all (no file made in it, none removed).
  void ExpectImported(const std::string& name, const std::vector<std::string>& lines) {
    const bool stale = board_->Exists(kStaleFileId);
    const auto start_before = StartDirectoryStamp();
    EXPECT_FALSE(Enter({.name = name}, "")) << screen_.Dump();
    EXPECT_EQ(Listing(), listing_before_ + Lines(lines));
    EXPECT_FALSE(board_->Exists(kStaleFileId));
    if (!stale) {
      EXPECT_EQ(StartDirectoryStamp(), start_before);
    }
  }

  std::pair<int64_t, int64_t> StartDirectoryStamp() {
    struct stat info{};
    EXPECT_EQ(stat(board_->Host("C:\\BBS").c_str(), &info), 0);
    return {int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec,
            int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec};
  }

  // Manual entry follows and the listing is not touched (the caller writes
  // typed entries).
  void ExpectTyped(const Offer& offer) {
    EXPECT_TRUE(Enter(offer, kTyped)) << screen_.Dump();
    ExpectLines({"typed in by hand"});
    EXPECT_EQ(Listing(), listing_before_);
  }
};

struct ArchiveCase {
  const char* what;
  std::string members;  // the body of the zip statement
  std::vector<std::string> description;  // after the entry head, one per listing line
};
void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.what; }

class ArchiveTest : public FileIdImportTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ArchiveTest, WritesTheEntryFromTheArchivesFileId) {
  MakeBoard("zip C:\\FILES\\NEW\\B.ZIP\n  member B.EXE size=100\n" + GetParam().members + "\nend\n");
  std::vector<std::string> expected;
  for (const std::string& text : GetParam().description) {
    expected.push_back(expected.empty() ? Head("B.ZIP") + text : Cont(text));
  }
  ExpectImported("B.ZIP", expected);
  // Extracted into the start directory only.
  EXPECT_FALSE(board_->Exists("C:\\FILES\\NEW\\FILE_ID.DIZ"));
}

const std::string k60 = "123456789 123456789 123456789 123456789 123456789 1234567890";

INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveTest,
    ::testing::Values(
        ArchiveCase{"upper case member", R"(member FILE_ID.DIZ content="Upper case name\r\n")", {"Upper case name"}},
        ArchiveCase{"lower case member", R"(member file_id.diz content="lower case name\r\n")", {"lower case name"}},
        ArchiveCase{"mixed case member", R"(member File_Id.Diz content="Mixed case name\r\n")", {"Mixed case name"}},
        ArchiveCase{"member in a folder", R"(member INFO\FILE_ID.DIZ content="From a folder\r\n")", {"From a folder"}},
        ArchiveCase{"top level preferred",
                    "member INFO\\FILE_ID.DIZ content=\"From a folder\\r\\n\"\n"
                    "member FILE_ID.DIZ content=\"From the top\\r\\n\"",
                    {"From the top"}},
        ArchiveCase{"stored not deflated", "diz \"Stored line one\" \"line two\"\n", {"Stored line one", "line two"}},
        // Trimmed first, then cut to 44; the rest is dropped, not wrapped.
        ArchiveCase{"60 character lines", "diz \"   " + k60 + "\" \"" + k60 + "   \"",
                    {k60.substr(0, 44), k60.substr(0, 44)}},
        ArchiveCase{"line longer than 255", "diz \"" + std::string(300, 'x') + "\" \"next\"",
                    {std::string(44, 'x'), "next"}},
        // Blank lines are skipped; the next line goes on as a continuation.
        ArchiveCase{"blank lines inside", R"(diz "  one  " "" "     " "  two")", {"one", "two"}},
        // Only blanks are trimmed: a tab stays.
        ArchiveCase{"tab kept", R"(diz "\tindented by a tab")", {"\tindented by a tab"}},
        ArchiveCase{"CR line ends", R"(member FILE_ID.DIZ content="first line\rsecond line\r")",
                    {"first line", "second line"}},
        // Unix line ends: each LF ends a description line, so no listing
        // line ever carries one.
        ArchiveCase{"LF line ends", R"(member FILE_ID.DIZ content="first line\nsecond line\n\n  third\n")",
                    {"first line", "second line", "third"}},
        // Each LF line is whole, however long the text: it is split into
        // lines before any line is cut.
        ArchiveCase{"ten LF lines of 40 characters",
                    "member FILE_ID.DIZ content=\"" + [] {
                      std::string text;
                      for (int n = 0; n < 10; ++n) text += std::string(40, static_cast<char>('a' + n)) + "\\n";
                      return text;
                    }() + "\"",
                    [] {
                      std::vector<std::string> lines;
                      for (int n = 0; n < 10; ++n) lines.push_back(std::string(40, static_cast<char>('a' + n)));
                      return lines;
                    }()},
        ArchiveCase{"mixed line ends", R"(member FILE_ID.DIZ content="one\r\ntwo\nthree\rfour\n\rfive")",
                    {"one", "two", "three", "four", "five"}},
        ArchiveCase{"no final line end", R"(member FILE_ID.DIZ content="only line")", {"only line"}},
        // 1Ah ends the text.
        ArchiveCase{"end of file mark", R"(member FILE_ID.DIZ content="before the mark\r\n\x1A after it\r\n")",
                    {"before the mark"}},
        ArchiveCase{"CP437 bytes", R"(diz "Caf\x82 \xC9\xCD\xBB")", {"Caf\x82 \xC9\xCD\xBB"}}),
    CaseName<ArchiveCase>);

TEST_F(FileIdImportTest, ThirtyLinesGiveAnEntryLineAndTwentyNineContinuationsWhateverIsAllowed) {
  std::string diz = "diz";
  std::vector<std::string> expected;
  for (int n = 1; n <= 30; ++n) {
    std::string text = "Line " + std::to_string(n) + " of the archive's description";
    diz += " \"" + text + "\"";
    expected.push_back(n == 1 ? Head("B.ZIP") + text : Cont(text));
  }
  for (uint8_t allowed : {0, 1, 5, 15}) {
    MakeBoard("zip C:\\FILES\\NEW\\B.ZIP\n" + diz + "\nend\n");
    EXPECT_FALSE(Enter({.name = "B.ZIP", .lines_allowed = allowed}, "")) << int{allowed};
    EXPECT_EQ(Listing(), listing_before_ + Lines(expected)) << int{allowed};
  }
}

TEST_F(FileIdImportTest, ConversionIsNotAppliedToImportedLines) {
  MakeBoard("zip C:\\FILES\\NEW\\B.ZIP\n  diz \"all lower case, as given\"\nend\n");
  EXPECT_FALSE(Enter({.name = "B.ZIP", .conversion = true}, ""));
  EXPECT_EQ(Listing(), listing_before_ + Lines({Head("B.ZIP") + "all lower case, as given"}));
}

TEST_F(FileIdImportTest, AFileIdWithNoTextWritesNothingAndAsksNothing) {
  for (const char* members : {R"(diz "" "   " "")", R"(member FILE_ID.DIZ content="")",
                              R"(member FILE_ID.DIZ content="\x1A never read\r\n")"}) {
    MakeBoard(std::string("zip C:\\FILES\\NEW\\B.ZIP\n") + members + "\nend\n");
    EXPECT_FALSE(Enter({.name = "B.ZIP"}, "")) << members;
    EXPECT_EQ(Listing(), listing_before_) << members;
    EXPECT_FALSE(board_->Exists(kStaleFileId)) << members;
  }
}

TEST_F(FileIdImportTest, ALowerCaseExtensionCountsAsZip) {
  MakeBoard("zip C:\\FILES\\NEW\\b.zip\n  diz \"Lower case archive name\"\nend\n");
  ExpectImported("b.zip", {Head("b.zip") + "Lower case archive name"});
}

TEST_F(FileIdImportTest, TheScreenIsPutBackAfterTheExtractorRan) {
  MakeBoard("zip C:\\FILES\\NEW\\B.ZIP\n  diz \"Imported\"\nend\n");
  platform::GotoXY(1, 1);
  platform::Write("What the operator saw");
  Prepare({.name = "B.ZIP"});
  const std::vector<uint8_t> before(platform::VideoMemory(), platform::VideoMemory() + platform::kScreenBytes);
  const int x = screen_.CursorX();
  const int y = screen_.CursorY();
  EXPECT_FALSE(builder::EnterDescription(lines_));
  EXPECT_EQ(std::vector<uint8_t>(platform::VideoMemory(), platform::VideoMemory() + platform::kScreenBytes), before)
      << screen_.Dump();
  EXPECT_EQ(screen_.CursorX(), x);
  EXPECT_EQ(screen_.CursorY(), y);
  EXPECT_FALSE(ui::PopupOpen());
}

struct NoArchiveCase {
  const char* what;
  std::string files;
  std::string name;
  bool use_file_id;
};
void PrintTo(const NoArchiveCase& c, std::ostream* os) { *os << c.what; }

class NoExtractionTest : public FileIdImportTest, public ::testing::WithParamInterface<NoArchiveCase> {};

// Each file holds a real archive with a FILE_ID.DIZ, or is named .ZIP and
// has none to give: the description is typed.
TEST_P(NoExtractionTest, TheDescriptionIsTyped) {
  MakeBoard(GetParam().files);
  ExpectTyped({.name = GetParam().name, .use_file_id = GetParam().use_file_id});
  EXPECT_FALSE(board_->Exists(kStaleFileId));
}

const char* kArchiveWithFileId = "  member X.EXE size=100\n  diz \"Must not be imported\"\nend\n";

INSTANTIATE_TEST_SUITE_P(
    NotExtracted, NoExtractionTest,
    ::testing::Values(
        NoArchiveCase{"FILE_ID.DIZ use declined", std::string("zip C:\\FILES\\NEW\\B.ZIP\n") + kArchiveWithFileId,
                      "B.ZIP", false},
        NoArchiveCase{"archive named TXT", std::string("zip C:\\FILES\\NEW\\B.TXT\n") + kArchiveWithFileId, "B.TXT",
                      true},
        NoArchiveCase{"archive named ZIX", std::string("zip C:\\FILES\\NEW\\B.ZIX\n") + kArchiveWithFileId, "B.ZIX",
                      true},
        NoArchiveCase{"archive without extension", std::string("zip C:\\FILES\\NEW\\BZIP\n") + kArchiveWithFileId,
                      "BZIP", true},
        NoArchiveCase{"archive without FILE_ID.DIZ",
                      "zip C:\\FILES\\NEW\\B.ZIP\n  member README.1ST content=\"Read me\\r\\n\"\nend\n", "B.ZIP", true},
        NoArchiveCase{"FILE_ID.DIZ as a folder", "zip C:\\FILES\\NEW\\B.ZIP\n  member FILE_ID.DIZ\\\nend\n", "B.ZIP",
                      true},
        NoArchiveCase{"empty archive", "zip C:\\FILES\\NEW\\B.ZIP\nend\n", "B.ZIP", true},
        NoArchiveCase{"empty file", "file C:\\FILES\\NEW\\B.ZIP\n", "B.ZIP", true},
        NoArchiveCase{"text named ZIP", "file C:\\FILES\\NEW\\B.ZIP content=\"PK is not enough\\r\\n\"\n", "B.ZIP",
                      true},
        NoArchiveCase{"archive file missing", "", "B.ZIP", true}),
    CaseName<NoArchiveCase>);

// Damaged copies of a good archive.
TEST_F(FileIdImportTest, ADamagedArchiveLeadsToTypedEntry) {
  const std::string archive = "zip C:\\FILES\\NEW\\B.ZIP\n  member X.EXE size=2000\n  diz " +
                              std::string("\"A description long enough to be deflated, ") +
                              "a description long enough to be deflated\"\nend\n";
  MakeBoard(archive);
  const std::string good = board_->Read("C:\\FILES\\NEW\\B.ZIP");
  const size_t diz_at = good.find("FILE_ID.DIZ");
  ASSERT_NE(diz_at, std::string::npos);

  struct Damage {
    const char* what;
    std::string bytes;
  };
  // The member's data follows its local header: 30 bytes, the name, the
  // extra field (its length at offset 28).
  ASSERT_GE(diz_at, 30u);
  const size_t header = diz_at - 30;
  const size_t extra = static_cast<uint8_t>(good[header + 28]) | static_cast<uint8_t>(good[header + 29]) << 8;
  const size_t data = diz_at + 11 + extra;
  ASSERT_LT(data + 8, good.size());
  std::string flipped = good;
  for (size_t i = data + 2; i < data + 8; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  for (const Damage& damage : {Damage{"truncated", good.substr(0, good.size() / 2)},
                               Damage{"cut before the directory", good.substr(0, good.size() - 30)},
                               Damage{"data flipped", flipped}}) {
    MakeBoard(archive);
    board_->Write("C:\\FILES\\NEW\\B.ZIP", damage.bytes);
    ExpectTyped({.name = "B.ZIP"});
    EXPECT_FALSE(board_->Exists(kStaleFileId)) << damage.what;
  }
}

TEST_F(FileIdImportTest, AStaleFileIdIsDeletedFirstForEveryFile) {
  const std::string stale = "file C:\\BBS\\FILE_ID.DIZ content=\"Left by someone else\\r\\n\"\n";
  // Not an archive: deleted, then typed.
  MakeBoard(stale + "file C:\\FILES\\NEW\\A.TXT content=\"12345\"\n");
  ExpectTyped({.name = "A.TXT"});
  EXPECT_FALSE(board_->Exists(kStaleFileId));
  // An archive without one: the stale text is not taken for it.
  MakeBoard(stale + "zip C:\\FILES\\NEW\\B.ZIP\n  member B.EXE size=10\nend\n");
  ExpectTyped({.name = "B.ZIP"});
  EXPECT_FALSE(board_->Exists(kStaleFileId));
  // An archive with one: its own text.
  MakeBoard(stale + "zip C:\\FILES\\NEW\\B.ZIP\n  diz \"The archive's own\"\nend\n");
  ExpectImported("B.ZIP", {Head("B.ZIP") + "The archive's own"});
  // A host name in another case is the same DOS name.
  MakeBoard("file C:\\BBS\\file_id.diz content=\"Left by someone else\\r\\n\"\n"
            "file C:\\FILES\\NEW\\A.TXT content=\"12345\"\n");
  ExpectTyped({.name = "A.TXT"});
  EXPECT_FALSE(board_->Exists("C:\\BBS\\file_id.diz"));
}

// A FILE_ID.DIZ that cannot be deleted came from somewhere else: it never
// becomes the description of the file being added, even when the file's
// own archive has none, or one that cannot be extracted over it.
TEST_F(FileIdImportTest, AnUndeletableFileIdIsNeverImported) {
  const std::string stale = "file C:\\BBS\\FILE_ID.DIZ content=\"Left by someone else\\r\\n\" readonly\n";
  for (const std::string& files :
       {stale + "zip C:\\FILES\\NEW\\B.ZIP\n  diz \"The archive's own\"\nend\n",
        stale + "zip C:\\FILES\\NEW\\B.ZIP\n  member B.EXE size=10\nend\n",
        stale + "file C:\\FILES\\NEW\\B.ZIP content=\"not an archive\"\n"}) {
    MakeBoard(files);
    ExpectTyped({.name = "B.ZIP"});
    EXPECT_EQ(board_->Read(kStaleFileId), "Left by someone else\r\n");
  }
}

// A symbolic link in FILE_ID.DIZ's place is removed, not followed: the
// file it points at (here the listing) is neither imported nor overwritten.
TEST_F(FileIdImportTest, ASymbolicLinkInTheStartDirectoryIsNotFollowed) {
  MakeBoard("zip C:\\FILES\\NEW\\B.ZIP\n  diz \"The archive's own\"\nend\n");
  ASSERT_EQ(symlink(board_->Host(kListingPath).c_str(), board_->Host(kStaleFileId).c_str()), 0);
  ExpectImported("B.ZIP", {Head("B.ZIP") + "The archive's own"});
  struct stat info{};
  EXPECT_NE(lstat(board_->Host(kStaleFileId).c_str(), &info), 0);
}

}  // namespace
}  // namespace builder_tests
