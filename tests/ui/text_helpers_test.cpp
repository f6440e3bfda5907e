/*
 * Holds the text helpers to tables of input and expected output, and the drive swap to a small
 * drive map. In the table tests a row is one call, and a failure prints the input. The drive tests
 * run on TwoDrives, which changes the process's environment and current directory, lets ResetDos
 * take up the change, and puts both back afterwards.
 */
#include "ui/text_helpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace {

struct TextCase {
  std::string in;
  std::string out;
};

TEST(IntToText, DecimalWithSignAndNoPadding) {
  // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int, so a
  // plain minus in front of it would work on a wider type.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "0"}, {-5, "-5"}, {7, "7"}, {1234567, "1234567"},
      {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(ui::IntToText(n), text) << n;
}

// The width is a minimum: a text that is already longer comes back whole, not cut.
TEST(PadRight, AddsBlanksUpToWidthOnly) {
  EXPECT_EQ(ui::PadRight("ARCHIVE1.ZIP", 12), "ARCHIVE1.ZIP");
  EXPECT_EQ(ui::PadRight("", 3), "   ");
  EXPECT_EQ(ui::PadRight("A.ZIP", 12), "A.ZIP       ");
  EXPECT_EQ(ui::PadRight("LONGER TEXT", 4), "LONGER TEXT");
  EXPECT_EQ(ui::PadRight("", 0), "");
}

TEST(UpperCaseText, OnlyAsciiLettersChange) {
  const std::vector<TextCase> cases = {
      {"abc xyz", "ABC XYZ"},
      {"MiXeD 123 !?", "MIXED 123 !?"},
      {"\x82t\x81", "\x82T\x81"},  // CP437 accented letters stay as they are
      {"", ""},
      {"[`{", "[`{"},              // neighbours of the letter ranges
  };
  for (const auto& c : cases) EXPECT_EQ(ui::UpperCaseText(c.in), c.out) << c.in;
}

TEST(TrimBlanks, DropsOuterBlanksOnly) {
  const std::vector<TextCase> cases = {
      {"  ab c  ", "ab c"},
      {"    ", ""},
      {"", ""},
      {"x", "x"},
      {"\tx\t", "\tx\t"},  // only the blank counts
      {" a  b ", "a  b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::TrimBlanks(c.in), c.out) << '"' << c.in << '"';
}

// A letter after a separator goes to upper case and the letters behind it to lower case, so HELLO
// gives Hello. The apostrophe counts as a separator; a digit does not, which leaves 2nd alone.
TEST(CapitalizeWords, WordsStartAfterSeparators) {
  const std::vector<TextCase> cases = {
      {"FILE-LIST.TXT for dos", "File-List.Txt For Dos"},
      {"don't", "Don'T"},
      {"2nd", "2nd"},
      {"x86", "X86"},
      {"abc;def", "Abc Def"},   // a first semicolon stands for a blank
      {"a b;c", "A B;C"},       // after another separator it stays
      {";abc", " Abc"},
      {"a;b;c", "A B;C"},       // only the first semicolon
      {"one,two:three", "One,Two:Three"},
      {"\x82t\x82", "\x82t\x82"},  // a CP437 letter neither changes nor starts a word
      {"", ""},
      {"HELLO  WORLD", "Hello  World"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::CapitalizeWords(c.in), c.out) << c.in;
}

TEST(SplitLastWord, CarriesTheWordAfterTheLastBlank) {
  struct Case {
    std::string line, want_line, want_tail;
  };
  const std::vector<Case> cases = {
      {"hello wor", "hello ", "wor"},
      {" word", " ", "word"},
      {"ends in blank ", "ends in blank ", ""},
      {"noblank", "noblank", ""},
      {"", "", ""},
      {"a b c", "a b ", "c"},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    // Starts with old text so that a line without a blank proves the call empties the tail and
    // does not just leave it.
    std::string tail = "stale";
    ui::SplitLastWord(line, tail);
    EXPECT_EQ(line, c.want_line) << '"' << c.line << '"';
    EXPECT_EQ(tail, c.want_tail) << '"' << c.line << '"';
  }
}

TEST(StripTrailingBackslashes, RemovesTheWholeTrailingRun) {
  const std::vector<TextCase> cases = {
      {"\\FILES\\AREA1\\", "\\FILES\\AREA1"},
      {"C:\\", "C:"},
      {"\\", ""},
      {"C:\\FILES\\\\\\", "C:\\FILES"},
      {"C:\\FILES", "C:\\FILES"},
      {"\\\\", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::StripTrailingBackslashes(c.in), c.out) << c.in;
}

// This count starts at 1, while CurrentDrive in the tests below starts at 0: drive C is 3 here and
// 2 there.
TEST(DriveNumber, LetterCountsFromAEqualsOne) {
  EXPECT_EQ(ui::DriveNumber("c:\\files"), 3);
  EXPECT_EQ(ui::DriveNumber("C:\\FILES"), 3);
  EXPECT_EQ(ui::DriveNumber("A:"), 1);
  EXPECT_EQ(ui::DriveNumber("z:\\"), 26);
}

TEST(NormalizeDir, BlanksDroppedUpperCasedOneBackslash) {
  const std::vector<TextCase> cases = {
      {"c:\\files", "C:\\FILES\\"},
      {"C:\\FILES\\\\", "C:\\FILES\\"},
      {"c: \\my files \\ x", "C:\\MYFILES\\X\\"},
      {"C:\\FILES ", "C:\\FILES\\"},
      {"C:\\FILES\\ ", "C:\\FILES\\"},
      {"", "\\"},
      {"   ", "\\"},
      {"\\\\\\", "\\"},
      {"C:\\FILES\\", "C:\\FILES\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::NormalizeDir(c.in), c.out) << '"' << c.in << '"';
}

// A counted text has one length byte and so holds at most 255 characters. 254 letters leave room
// for the closing backslash; 300 letters must be cut.
TEST(NormalizeDir, StaysWithinACountedText) {
  EXPECT_EQ(ui::NormalizeDir(std::string(254, 'A')), std::string(254, 'A') + "\\");
  EXPECT_EQ(ui::NormalizeDir(std::string(300, 'A')).size(), 255u);
}

// Two drives mapped to two fresh host directories, C: current.
class TwoDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the new name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/rz_drives_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directory(root_ / "c");
    std::filesystem::create_directory(root_ / "d");
    previous_cwd_ = std::filesystem::current_path();
    const char* old = std::getenv("ROZODEDU_DRIVES");
    if (old != nullptr) previous_drives_ = old;
    const std::string map = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string();
    setenv("ROZODEDU_DRIVES", map.c_str(), 1);
    // The process's own directory is moved into the one mapped to C before ResetDos runs, so that
    // C is the current drive when the tests begin.
    std::filesystem::current_path(root_ / "c");
    ASSERT_EQ(platform::dos::ResetDos(), "");
  }
  void TearDown() override {
    // The process leaves the temporary tree before remove_all deletes it.
    std::filesystem::current_path(previous_cwd_);
    if (previous_drives_) {
      setenv("ROZODEDU_DRIVES", previous_drives_->c_str(), 1);
    } else {
      unsetenv("ROZODEDU_DRIVES");
    }
    platform::dos::ResetDos();
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
  std::filesystem::path previous_cwd_;
  // Empty means the variable was not set at all, which TearDown must tell apart from a variable
  // set to an empty text.
  std::optional<std::string> previous_drives_;
};

TEST_F(TwoDrives, SwapCurrentDriveTwiceGoesBack) {
  constexpr uint8_t kC = 2, kD = 3;
  ASSERT_EQ(platform::dos::CurrentDrive(), kC);
  uint8_t drive = kD;
  ui::SwapCurrentDrive(drive);
  EXPECT_EQ(platform::dos::CurrentDrive(), kD);
  EXPECT_EQ(drive, kC);
  ui::SwapCurrentDrive(drive);
  EXPECT_EQ(platform::dos::CurrentDrive(), kC);
  EXPECT_EQ(drive, kD);
}

TEST_F(TwoDrives, SwapToAnUnmappedDriveKeepsTheCurrentOne) {
  uint8_t drive = 25;  // Z:, not mapped
  ui::SwapCurrentDrive(drive);
  EXPECT_EQ(platform::dos::CurrentDrive(), 2);
  EXPECT_EQ(drive, 2);  // the variable still receives the drive that was current
}

}  // namespace
