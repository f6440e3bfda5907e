/*
 * Checks the fixed columns of a listing line in both directions. One side turns a size and a date
 * into the head of an entry line; the other recognises such a line, reads the size back and turns
 * the date into a day number that can be compared. The writing side takes its date from the clock
 * or, when the program state says so, from the file last found, so the tests set both before they
 * call it. WrittenHeadsReadBackAsEntries joins the two sides: whatever is written must be read
 * again with the same size and date.
 */
#include "listing/listing_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace {

using listing::DateKey;
using listing::DateText;
using listing::EntryHead;
using listing::IsEntryLine;
using listing::ParseInteger;
using listing::SizeText;

// The packed DOS date and time of a directory search.
uint32_t PackedDate(int year, int month, int day) {
  // The DOS layout has the years since 1980 from bit 9 up, the month in bits 5-8 and the day in
  // bits 0-4. For 1999-03-07 that is 19 * 512 + 3 * 32 + 7 = 9831. Seven bits for the year end the
  // range at 2107. The date goes in the upper half of the result and the time in the lower is left
  // 0, so a test can OR one in.
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  return date << 16;
}

class ListingFormat : public ::testing::Test {
 protected:
  void SetUp() override { ui::ResetState(); }
  // The day set for a test and the program state are shared by the whole process; nullopt takes
  // the set day away again.
  void TearDown() override {
    platform::SetTodayForTests(std::nullopt);
    ui::ResetState();
  }
  static void Today(int year, int month, int day) {
    platform::SetTodayForTests(platform::CalendarDate{year, month, day});
  }
};

TEST_F(ListingFormat, SizeTextColumns) {
  // The size must fit nine columns. Small ones are filled up to a digit and three more, 7 giving
  // 0,007. 9,999,999 just fits with two commas, but 10,000,000 would need ten columns, so the
  // first comma goes and 10000,000 is written.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "0,000"},
      {7, "0,007"},
      {999, "0,999"},
      {1000, "1,000"},
      {65535, "65,535"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {9999999, "9,999,999"},
      {10000000, "10000,000"},
      {12345678, "12345,678"},
      {99999999, "99999,999"},
      // From nine digits on the comma would push the date out of place.
      {100000000, "100000000"},
      {123456789, "123456789"},
      {999999999, "999999999"},
      // Ten digits cannot fit; the hexadecimal form can and reads back.
      {1000000000, "$3B9ACA00"},
      {2147483647, "$7FFFFFFF"},
      // A negative number keeps its plain decimal text.
      {-5, "-5"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& [size, text] : cases) {
    // The two blanks that separate the size from the date are part of what SizeText returns.
    EXPECT_EQ(SizeText(size), text + "  ") << size;
  }
}

TEST_F(ListingFormat, DateTextFromTheClock) {
  const struct {
    platform::CalendarDate today;
    const char* text;
  } cases[] = {
      {{2000, 1, 1}, "01-01-00  "},
      {{1999, 12, 31}, "12-31-99  "},
      {{1980, 3, 7}, "03-07-80  "},
      {{2026, 11, 5}, "11-05-26  "},
      // From 2100 on the year still takes two columns.
      {{2100, 2, 3}, "02-03-00  "},
      {{2107, 12, 31}, "12-31-07  "},
  };
  for (const auto& c : cases) {
    Today(c.today.year, c.today.month, c.today.day);
    EXPECT_EQ(DateText(), c.text) << c.today.year;
  }
}

TEST_F(ListingFormat, DateTextFromTheFoundFile) {
  // The clock is set to another day than the file's, so the result shows which of the two was
  // used.
  Today(2026, 6, 15);
  ui::State().FoundFile.time = PackedDate(1999, 3, 7) | 0x6C2F;  // any time of day
  EXPECT_EQ(DateText(), "06-15-26  ") << "the file's date is used only when chosen";
  ui::State().UseFileDate = true;
  EXPECT_EQ(DateText(), "03-07-99  ");
  ui::State().FoundFile.time = PackedDate(2021, 1, 1);
  EXPECT_EQ(DateText(), "01-01-21  ");
  // The highest date a DOS directory entry can hold.
  ui::State().FoundFile.time = PackedDate(2107, 12, 31);
  EXPECT_EQ(DateText(), "12-31-07  ");
}

TEST_F(ListingFormat, TwoDigitsAndRemoveCommas) {
  // Only a single character gets a zero in front; an empty text stays empty and a longer one is
  // not cut.
  EXPECT_EQ(listing::TwoDigits("7"), "07");
  EXPECT_EQ(listing::TwoDigits("12"), "12");
  EXPECT_EQ(listing::TwoDigits(""), "");
  EXPECT_EQ(listing::TwoDigits("100"), "100");
  EXPECT_EQ(listing::RemoveCommas("1,2,3"), "123");
  EXPECT_EQ(listing::RemoveCommas(",,"), "");
  EXPECT_EQ(listing::RemoveCommas("12345,678"), "12345678");
}

TEST_F(ListingFormat, ParseIntegerTakesTheWholeField) {
  // A sign may stand before the $ but not after it, and leading zeros do not count towards the
  // range. $80000000 is 2147483648, one more than an int32_t holds, and is refused, not wrapped to
  // a negative number. A comma is refused too, so callers have to take commas out first.
  const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
      {"0", 0},
      {"0005", 5},
      {"+12", 12},
      {"-12", -12},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$7FFFFFFF", 2147483647},
      {"00000000000000000001", 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$80000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"$G", std::nullopt},
      {"1,000", std::nullopt},
      {"++1", std::nullopt},
      {"$-1", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseInteger(text), value) << '"' << text << '"';
  }
}

// A line with `text` put over it from column `column` (counted from 1).
std::string Over(std::string line, size_t column, std::string_view text) {
  // Counts columns from 1 as the listing rules do. The text replaces as many characters as it has,
  // so the columns behind it do not move; `column` must lie within the line, or replace throws.
  return line.replace(column - 1, text.size(), text);
}

TEST_F(ListingFormat, IsEntryLine) {
  const std::string line = "A.TXT           0,005  03-07-99  Some text";
  // Makes sure the sample really has its size in columns 13-21 and its date in 24-31, since the
  // cases below overwrite parts of it by column.
  ASSERT_EQ(line.substr(12, 9), "    0,005");
  ASSERT_EQ(line.substr(23, 8), "03-07-99");
  // A line is an entry when it has at least 32 characters, its size columns read as an integer
  // once commas and outer blanks are gone, and dashes stand in columns 26 and 29. The digits of
  // the date are not looked at, so "xx-yy-zz" passes.
  const struct {
    std::string line;
    bool entry;
  } cases[] = {
      {line, true},
      {line.substr(0, 33), true},
      {line.substr(0, 32), true},
      {line.substr(0, 31), false},
      {Over(line, 13, "         "), false},
      // Commas anywhere in the size columns are ignored.
      {Over(line, 13, "1,2,3    "), true},
      {Over(line, 13, "  ,,,,,  "), false},
      {Over(line, 13, "   -1,000"), true},
      {Over(line, 13, "    $1F00"), true},
      {Over(line, 13, "    abcde"), false},
      {Over(line, 13, "    0 005"), false},
      {Over(line, 13, "999999999"), true},
      {Over(line, 13, "$7FFFFFFF"), true},
      {Over(line, 13, "$80000000"), false},
      // The dashes of the date in columns 26 and 29, nothing else of it.
      {Over(line, 26, "/"), false},
      {Over(line, 29, "/"), false},
      {Over(line, 24, "xx-yy-zz"), true},
      // A header line that happens to fit the rule is one.
      {Over(Over(std::string(40, '='), 13, "     42  "), 24, "  -  -  "), true},
      {std::string(1, '\x02') + "continuation of a description, long enough", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsEntryLine(c.line), c.entry) << '"' << c.line << '"';
  }
}

TEST_F(ListingFormat, EntryHeadLayout) {
  Today(1999, 3, 7);
  // The name is filled to 12 columns and the size is set to the right in 9; with two blanks, eight
  // for the date and two more, the head is 33 characters long.
  EXPECT_EQ(EntryHead("A.TXT", 5), "A.TXT" + std::string(7, ' ') + "    0,005  03-07-99  ");
  ui::State().UseFileDate = true;
  ui::State().FoundFile.time = PackedDate(2003, 10, 2);
  // A nine-character size fills the field: no blank in front.
  EXPECT_EQ(EntryHead("ARCHIVE1.ZIP", 1234567), "ARCHIVE1.ZIP1,234,567  10-02-03  ");
}

// Whatever the size and date, a head the program writes must read back as
// an entry line carrying that size and that date in their columns.
TEST_F(ListingFormat, WrittenHeadsReadBackAsEntries) {
  // The sizes lie on both sides of each point where the written form changes: 999 and 1000,
  // 9999999 and 10000000, 99999999 and 100000000, 999999999 and 1000000000.
  const int32_t sizes[] = {0,         1,         999,        1000,       65535,     999999,
                           1000000,   9999999,   10000000,   99999999,   100000000, 123456789,
                           999999999, 1000000000, 2147483647};
  const platform::CalendarDate dates[] = {
      {1980, 1, 1}, {1999, 12, 31}, {2000, 1, 1}, {2020, 12, 31}, {2079, 12, 31}, {2107, 12, 31}};
  for (const auto& date : dates) {
    Today(date.year, date.month, date.day);
    for (int32_t size : sizes) {
      const std::string line = EntryHead("FILE.ZIP", size) + "A description";
      EXPECT_EQ(line.size(), 33u + 13u) << size;
      EXPECT_TRUE(IsEntryLine(line)) << '"' << line << '"';
      // Reads the size the way the entry rule needs it: outer blanks off, commas out, then the
      // whole rest as one number, decimal or $ with hexadecimal digits.
      const auto read = ParseInteger(listing::RemoveCommas(ui::TrimBlanks(line.substr(12, 9))));
      EXPECT_EQ(read, size) << '"' << line << '"';
      EXPECT_EQ(line.substr(23, 10), DateText()) << '"' << line << '"';
    }
  }
}

TEST_F(ListingFormat, DateKeyValues) {
  // The keys are day numbers: 01-01-80 is 28855, and 02-29-80 comes 59 days later at 28914. A
  // month that does not convert counts as 0, which lands 30 days before January 1, and a year that
  // does not convert counts as 00, the year 2000.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"01-01-80", 28855}, {"02-29-80", 28914}, {"03-01-80", 28915},
      {"12-31-99", 36159}, {"01-01-00", 36160}, {"01-05-00", 36164},
      {"12-31-20", 43830}, {"01-01-21", 43831}, {"12-31-79", 65379},
      // A field that does not convert counts as 0.
      {"xx-01-80", 28825}, {"01-01-xx", 36160},
  };
  for (const auto& [column, key] : cases) {
    EXPECT_EQ(DateKey(column), key) << column;
  }
  // As text "01-01-21" sorts before "12-31-20"; the key puts the later day behind, also across the
  // turn of the century.
  EXPECT_GT(DateKey("01-01-21"), DateKey("12-31-20"));
  EXPECT_GT(DateKey("01-01-21"), DateKey("12-31-99"));
}

// The key must count days: one more for every calendar day over the whole
// range two-digit years stand for, leap days included.
TEST_F(ListingFormat, DateKeyCountsEveryDayFrom1980To2079) {
  using namespace std::chrono;
  const sys_days first{year{1980} / January / 1};
  const sys_days last{year{2079} / December / 31};
  int32_t previous = 0;
  for (sys_days day = first; day <= last; day += days{1}) {
    Today(static_cast<int>(year_month_day{day}.year()),
          static_cast<int>(static_cast<unsigned>(year_month_day{day}.month())),
          static_cast<int>(static_cast<unsigned>(year_month_day{day}.day())));
    // DateText ends in two blanks that are not part of the column, so only its first eight
    // characters are handed on.
    const int32_t key = DateKey(DateText().substr(0, 8));
    if (day != first) {
      // The first day has nothing to compare with and is skipped. ASSERT stops at the first wrong
      // step, where EXPECT could report thousands of days.
      ASSERT_EQ(key, previous + 1) << DateText();
    }
    previous = key;
  }
}

TEST_F(ListingFormat, NewListingHeader) {
  const auto& header = listing::NewListingHeader();
  const std::string expected[6] = {
      std::string(45, ' ') + "\xDA" + std::string(17, '\xC4') + "\xBF",
      "\xC9\xCD\xCD\xCD\xCD\xCD[ KELDORIN Bulletin Board System ]\xCD\xCD\xCD\xCD\xCD\xB5"
      " File Area No. ? \xB3",
      "\xBA" + std::string(44, ' ') + "\xC0" + std::string(7, '\xC4') + "\xD2" +
          std::string(9, '\xC4') + "\xD9",
      "\xBA         Place File Area Description Here!          \xBA",
      "\xBA" + std::string(52, ' ') + "\xBA",
      "\xC8" + std::string(52, '\xCD') + "\xBC",
  };
  const size_t lengths[6] = {64, 64, 64, 54, 54, 54};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(header[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(header[i].size(), lengths[i]) << "line " << i + 1;
    // A header line that fitted the entry rule would end the header when the new listing is read
    // and be taken for a file.
    EXPECT_FALSE(IsEntryLine(header[i])) << "line " << i + 1;
  }
}

}  // namespace
