// Every archive type a board takes, through description entry exactly as
// a ZIP goes: the same listing bytes for the same FILE_ID.DIZ, whatever
// the format, the folder it lies in, or its older name DESC.SDI; typed
// entry where there is none. The "ZIP only" setting keeps the original's
// behaviour: nothing but .ZIP files are tried, and only as ZIP archives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "description_fixture.h"
#include "platform/archive/tool_archives.h"
#include "ui/settings.h"

namespace builder_tests {
namespace {

using archive_writers::StoredMember;
using tool_archives::Format;

constexpr const char* kTyped = "typed in by hand\r\r";
const std::string kDescription = "  First line of the description  \r\nSecond line\nThird line\r";

struct Case {
  const char* what;
  std::vector<StoredMember> members;
  bool needs_folders = false;
  // Imported lines after the entry head; none with `typed`: typed entry.
  std::vector<std::string> imported;
  bool typed = false;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"at the top", {{"PROG.EXE", "program"}, {"FILE_ID.DIZ", kDescription}}, false,
       {"First line of the description", "Second line", "Third line"}},
      {"in a folder", {{"PROG.EXE", "program"}, {"DOCS/file_id.diz", kDescription}}, true,
       {"First line of the description", "Second line", "Third line"}},
      {"missing", {{"PROG.EXE", "program"}, {"README.TXT", "read me"}}, false, {}, true},
      {"empty", {{"PROG.EXE", "program"}, {"FILE_ID.DIZ", ""}}, false, {}},
      {"DESC.SDI only", {{"PROG.EXE", "program"}, {"DESC.SDI", "An older upload's description\r\n"}}, false,
       {"An older upload's description"}},
      {"FILE_ID.DIZ before DESC.SDI", {{"DESC.SDI", "not this one"}, {"FILE_ID.DIZ", "This one\r\n"}}, false,
       {"This one"}},
  };
  return cases;
}

class ArchiveFormatTest : public DescriptionTest, public ::testing::WithParamInterface<Format> {
 protected:
  void TearDown() override {
    DescriptionTest::TearDown();
    unsetenv("TMPDIR");
  }
  // The reader's private directories go under the board, so that the
  // board's tree shows them if one is left behind.
  void MakeBoardWithItsOwnTemp() {
    unsetenv("TMPDIR");
    MakeBoard();
    const std::string temp = board_->root() + "/tmp";
    std::filesystem::create_directories(temp);
    setenv("TMPDIR", temp.c_str(), 1);
  }
  void Put(const std::string& name, const std::string& bytes) {
    board_->Write("C:\\FILES\\NEW\\" + name, bytes);
  }
  // Nothing of the archive lands anywhere: the board's tree is as it was
  // (the listing aside), no reader's directory left in it.
  std::set<std::string> Tree() {
    std::set<std::string> tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(board_->root())) {
      if (e.path().filename() != "ZUVEDEV.BBS") tree.insert(e.path().string());
    }
    return tree;
  }
};

TEST_P(ArchiveFormatTest, GivesWhatTheZipPathGives) {
  const Format& format = GetParam();
  for (const Case& c : Cases()) {
    if (c.needs_folders && !format.has_folders) continue;
    SCOPED_TRACE(c.what);
    MakeBoardWithItsOwnTemp();
    const std::string name = "B." + tool_archives::Extension(format);
    Put(name, tool_archives::Make(format, c.members));
    const auto before = Tree();
    if (c.typed) {
      EXPECT_TRUE(Enter({.name = name}, kTyped)) << screen_.Dump();
      EXPECT_EQ(Listing(), listing_before_);
    } else {
      EXPECT_FALSE(Enter({.name = name}, "")) << screen_.Dump();
      std::string expected;
      for (const std::string& line : c.imported) {
        expected += (expected.empty() ? Head(name) : std::string("\x02")) + line + "\r\n";
      }
      EXPECT_EQ(Listing(), listing_before_ + expected);
    }
    EXPECT_EQ(Tree(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveFormatTest, ::testing::ValuesIn(tool_archives::Formats()),
                         [](const auto& format_info) { return std::string(format_info.param.name); });

const Format& FormatNamed(const std::string& name) {
  for (const Format& format : tool_archives::Formats()) {
    if (name == format.name) return format;
  }
  throw std::runtime_error("no format " + name);
}

class ArchiveChoiceTest : public DescriptionTest {};

// The extension picks the files tried; the signature decides how each is
// read.
TEST_F(ArchiveChoiceTest, TheSignatureDecidesTheFormat) {
  const std::vector<StoredMember> members = {{"FILE_ID.DIZ", "Really another format\r\n"}};
  for (const char* really : {"ARJ", "7Z", "RAR", "TGZ", "ZOO"}) {
    SCOPED_TRACE(really);
    MakeBoard();
    board_->Write("C:\\FILES\\NEW\\B.ZIP", tool_archives::Make(FormatNamed(really), members));
    EXPECT_FALSE(Enter({.name = "B.ZIP"}, ""));
    EXPECT_EQ(Listing(), listing_before_ + Head("B.ZIP") + "Really another format\r\n");
  }
  // Not an extension of an archive: not opened, whatever it holds.
  MakeBoard();
  board_->Write("C:\\FILES\\NEW\\B.EXE", tool_archives::Make(FormatNamed("ZIP"), members));
  EXPECT_TRUE(Enter({.name = "B.EXE"}, kTyped));
}

// Every format goes through the command interpreter, as ZIP does: with
// COMSPEC empty nothing is imported.
TEST_F(ArchiveChoiceTest, AnEmptyComspecTurnsEveryImportOff) {
  const std::vector<StoredMember> members = {{"FILE_ID.DIZ", "Would be imported\r\n"}};
  for (const char* format : {"ZIP", "ARJ", "7Z", "ZOO"}) {
    SCOPED_TRACE(format);
    MakeBoard();
    setenv("ROZODEDU_COMSPEC", "", 1);
    const std::string name = std::string("B.") + format;
    board_->Write("C:\\FILES\\NEW\\" + name, tool_archives::Make(FormatNamed(format), members));
    EXPECT_TRUE(Enter({.name = name}, kTyped));
    EXPECT_EQ(Listing(), listing_before_);
    unsetenv("ROZODEDU_COMSPEC");
  }
}

TEST_F(ArchiveChoiceTest, ZipOnlyKeepsTheOriginalsBehaviour) {
  const std::vector<StoredMember> with_diz = {{"FILE_ID.DIZ", "The description\r\n"}};
  struct Try {
    const char* name;
    std::string bytes;
    bool imported;
  };
  MakeBoard();
  const std::vector<Try> tries = {
      {"B.ZIP", tool_archives::Make(FormatNamed("ZIP"), with_diz), true},
      {"B.ARJ", tool_archives::Make(FormatNamed("ARJ"), with_diz), false},
      {"B.7Z", tool_archives::Make(FormatNamed("7Z"), with_diz), false},
      // A ZIP name is not enough: PKUNZIP reads ZIP archives alone.
      {"B.ZIP", tool_archives::Make(FormatNamed("ARJ"), with_diz), false},
      // Nor is the older name a description here.
      {"B.ZIP", tool_archives::Make(FormatNamed("ZIP"), {{"DESC.SDI", "The description\r\n"}}), false},
  };
  for (const Try& t : tries) {
    SCOPED_TRACE(std::string(t.name) + (t.imported ? " imported" : " typed"));
    MakeBoard();
    ui::Settings zip_only;
    zip_only.zip_only = true;
    ui::SetSettings(zip_only);
    board_->Write(std::string("C:\\FILES\\NEW\\") + t.name, t.bytes);
    if (t.imported) {
      EXPECT_FALSE(Enter({.name = t.name}, ""));
      EXPECT_EQ(Listing(), listing_before_ + Head(t.name) + "The description\r\n");
    } else {
      EXPECT_TRUE(Enter({.name = t.name}, kTyped));
      EXPECT_EQ(Listing(), listing_before_);
    }
  }
}

}  // namespace
}  // namespace builder_tests
