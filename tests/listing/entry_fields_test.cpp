// The fields of entry lines as the export reads them, and a listing read
// once with each line's kind.
#include "listing/entry_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "listing/listing_lines.h"
#include "platform/dos/dos.h"
#include "support/listing_text.h"
#include "support/temp_board.h"

namespace {

using testing_support::EntryLine;

// Gives the case tables one string for both outcomes: a date that was read becomes padded text
// such as 2000-02-29, and a missing one becomes "none".
std::string Iso(const std::optional<platform::CalendarDate>& date) {
  if (!date) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
  return text;
}

TEST(EntryFields, EachFieldFromItsColumnsAndTheTextOfThoseThatDoNotRead) {
  // Size and date are each expected as text and as value, because the text has to survive where
  // the value does not: "-5" keeps its text but yields no size, and "13-45-99" keeps its text but
  // yields no date.
  struct Case {
    std::string line;
    std::string name, size_text;
    std::optional<int64_t> size;
    std::string date_text, date, description;
  };
  // Counted from 1, the name takes columns 1-12, the size 13-21, the date 24-31, and the
  // description starts at 34 after two blanks. The rows typed out without EntryLine bend that gap:
  // in "01-02-03X rest" the X in column 32 already belongs to the description, and with a single
  // blank the description starts in column 33. Blanks beyond the two of the gap are part of the
  // description and stay.
  const std::vector<Case> cases = {
      {EntryLine("PATHED.ZIP", "5,120", "06-01-99", "Edits the PATH line"), "PATHED.ZIP", "5,120", 5120,
       "06-01-99", "1999-06-01", "Edits the PATH line"},
      {EntryLine("BIG.ZIP", "12345,678", "01-01-00", "Large"), "BIG.ZIP", "12345,678", 12345678, "01-01-00",
       "2000-01-01", "Large"},
      // The form the program writes from 1,000,000,000 bytes on.
      {EntryLine("HUGE.ISO", "$3B9ACA00", "12-31-79", "Hex"), "HUGE.ISO", "$3B9ACA00", 1000000000, "12-31-79",
       "2079-12-31", "Hex"},
      // Columns 13-21 that read as a number but no size; a day that is none.
      {EntryLine("ODD.ZIP", "-5", "13-45-99", "Odd"), "ODD.ZIP", "-5", std::nullopt, "13-45-99", "none", "Odd"},
      // 32 characters: no description; blanks around the name go.
      {"  A.TXT     " "    0,001  02-29-00 ", "A.TXT", "0,001", 1, "02-29-00", "2000-02-29", ""},
      // Something where the two blanks after the date should be stays.
      {"B.TXT           0,001  01-02-03X rest", "B.TXT", "0,001", 1, "01-02-03", "2003-01-02", "X rest"},
      {"C.TXT           0,001  01-02-03 one blank", "C.TXT", "0,001", 1, "01-02-03", "2003-01-02", "one blank"},
      {EntryLine("D.TXT", "7", "01-01-80", "   indented"), "D.TXT", "7", 7, "01-01-80", "1980-01-01",
       "   indented"},
  };
  for (const Case& c : cases) {
    // The columns mean nothing on a line that is no entry, so a row that fails the entry rule ends
    // the test before its fields are compared.
    ASSERT_TRUE(listing::IsEntryLine(c.line)) << c.line;
    const listing::EntryFields fields = listing::ReadEntryFields(c.line);
    EXPECT_EQ(fields.name, c.name) << c.line;
    EXPECT_EQ(fields.size_text, c.size_text) << c.line;
    EXPECT_EQ(fields.size, c.size) << c.line;
    EXPECT_EQ(fields.date_text, c.date_text) << c.line;
    EXPECT_EQ(Iso(fields.date), c.date) << c.line;
    EXPECT_EQ(fields.description, c.description) << c.line;
  }
}

// Two-digit years 80 to 99 stand for 1980 to 1999, and 00 to 79 for 2000 to 2079. The day must
// exist in that year, so 02-29-00 reads (2000 is a leap year) and 02-29-99 does not. A field takes
// what the number conversion takes: $C is hexadecimal 12 and gives December, while a leading blank
// makes the whole date unreadable.
TEST(EntryFields, DatesReadByTheListingsConversionAndTheCenturyPivot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"01-01-80", "1980-01-01"}, {"12-31-99", "1999-12-31"}, {"01-01-00", "2000-01-01"},
      {"12-31-79", "2079-12-31"}, {"02-29-96", "1996-02-29"}, {"02-29-00", "2000-02-29"},
      {"02-29-99", "none"},       {"04-31-98", "none"},       {"00-10-99", "none"},
      {"13-01-99", "none"},       {"01-00-99", "none"},       {" 1-01-99", "none"},
      {"ab-cd-ef", "none"},       {"01-01--1", "none"},       {"01-01-9", "none"},
      {"01/01/99", "none"},       {"", "none"},
      // The listing's number conversion takes a sign and $ with hex digits.
      {"+1-01-99", "1999-01-01"}, {"$C-01-99", "1999-12-01"},
  };
  for (const auto& [column, iso] : cases) EXPECT_EQ(Iso(listing::ReadDateColumn(column)), iso) << column;
}

TEST(EntryFields, AContinuationLineLosesOnlyItsMarker) {
  EXPECT_EQ(listing::ContinuationText("\x02more text"), "more text");
  EXPECT_EQ(listing::ContinuationText("no marker"), "no marker");
  // One 02h is taken off the front at most; a second one is text of the line and has to come
  // through.
  EXPECT_EQ(listing::ContinuationText("\x02\x02two"), "\x02two");
  EXPECT_EQ(listing::ContinuationText(""), "");
}

class ListingLines : public ::testing::Test {
 protected:
  void SetUp() override { board_ = std::make_unique<testing_support::TempBoard>("board C:\\\n"); }

  // Stores the bytes as the listing, reads them back and returns the lines in the order the
  // callback got them. The result code goes out through the pointer, so a test can check both from
  // one call.
  std::vector<std::pair<listing::LineKind, std::string>> Read(const std::string& bytes, uint16_t* code) {
    board_->Write("C:\\ZUVEDEV.BBS", bytes);
    std::vector<std::pair<listing::LineKind, std::string>> lines;
    *code = listing::ReadListingLines("C:\\ZUVEDEV.BBS", [&lines](listing::LineKind kind, const std::string& line) {
      lines.emplace_back(kind, line);
    });
    return lines;
  }

  std::unique_ptr<testing_support::TempBoard> board_;
};

TEST_F(ListingLines, HeaderLinesUntilTheFirstEntryThenEntriesAndTheLinesUnderThem) {
  using K = listing::LineKind;
  const std::string a = EntryLine("A.ZIP", "0,001", "01-01-99", "First");
  const std::string b = EntryLine("B.ZIP", "0,002", "01-02-99", "Second");
  // Starts at a value other than success, so the 0 expected below can only come from the read.
  uint16_t code = 1;
  // Blank lines show that the kind depends on position: the one before the first entry is a header
  // line, the one after it a continuation. "plain" has no 02h marker and is still a continuation,
  // and the 1Ah ends the listing, so "hidden" is not reported.
  const auto lines = Read("Top\r\n\r\n" + a + "\r\n\x02more\r\n\r\nplain\r\n" + b + "\r\n\x1A" "hidden\r\n", &code);
  EXPECT_EQ(code, 0);
  const std::vector<std::pair<K, std::string>> expected = {
      {K::Header, "Top"}, {K::Header, ""},        {K::Entry, a},
      {K::Continuation, "\x02more"}, {K::Continuation, ""}, {K::Continuation, "plain"}, {K::Entry, b},
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(ListingLines, AListingThatCannotBeOpenedGivesItsCodeAndNoLine) {
  uint16_t code = 0;
  std::vector<std::string> lines;
  code = listing::ReadListingLines("C:\\NONE\\ZUVEDEV.BBS",
                                   [&lines](listing::LineKind, const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(code, platform::dos::kPathNotFound);
  EXPECT_TRUE(lines.empty());
  // Nothing is left open: the same listing can be erased at once.
  board_->Write("C:\\ZUVEDEV.BBS", "x\r\n");
  EXPECT_EQ(listing::ReadListingLines("C:\\ZUVEDEV.BBS", [](listing::LineKind, const std::string&) {}), 0);
  EXPECT_EQ(platform::dos::DeleteFile("C:\\ZUVEDEV.BBS"), platform::dos::kOk);
}

}  // namespace
