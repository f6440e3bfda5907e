#include "listing/listing_format.h"

#include <cstdio>

#include "platform/clock.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace listing {

namespace {

// Columns of an entry line, counted from 1.
constexpr size_t kMinEntryLength = 32;
constexpr size_t kSizeColumn = 13;
constexpr size_t kSizeWidth = 9;
constexpr size_t kFirstDash = 26;
constexpr size_t kSecondDash = 29;
constexpr size_t kHeadFieldWidth = 21;
constexpr size_t kNameWidth = 12;

constexpr int32_t kCommaFreeFrom = 100'000'000;
constexpr int32_t kHexFrom = 1'000'000'000;

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The two digits of a date column field; one that does not convert counts
// as 0, as a hand-edited listing may hold anything there.
int32_t DateField(std::string_view column, size_t from) {
  if (from >= column.size()) return 0;
  return ParseInteger(column.substr(from, 2)).value_or(0);
}

}  // namespace

std::string SizeText(int32_t size) {
  std::string s = ui::IntToText(size);
  if (size >= kHexFrom) {
    // Ten digits cannot fit the nine columns; the hexadecimal form does and
    // still reads back as the same number, so the line stays an entry line.
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%08X", static_cast<unsigned>(size));
    s = hex;
  } else if (size >= kCommaFreeFrom) {
    // Nine digits fill the column exactly; a comma would push the date out.
  } else if (size >= 0) {
    while (s.size() < 4) s.insert(0, "0");
    s.insert(s.size() - 3, ",");
    if (s.size() == 8) s.insert(1, ",");
  }
  return s + "  ";
}

std::string DateText() {
  const auto& state = ui::State();
  int year = 0;
  int month = 0;
  int day = 0;
  if (state.UseFileDate) {
    const uint32_t date = state.FoundFile.time >> 16;
    year = static_cast<int>((date >> 9) & 0x7F) + 1980;
    month = static_cast<int>((date >> 5) & 0x0F);
    day = static_cast<int>(date & 0x1F);
  } else {
    const platform::CalendarDate today = platform::Today();
    year = today.year;
    month = today.month;
    day = today.day;
  }
  // Two digits whatever the century, so the dashes stay in columns 26 and
  // 29: a three-digit year from 2100 on would shift them and the line would
  // no longer read as an entry line.
  const int short_year = ((year % 100) + 100) % 100;
  return TwoDigits(ui::IntToText(month)) + "-" + TwoDigits(ui::IntToText(day)) + "-" +
         TwoDigits(ui::IntToText(short_year)) + "  ";
}

std::string TwoDigits(std::string_view s) {
  if (s.size() == 1) return "0" + std::string(s);
  return std::string(s);
}

std::string RemoveCommas(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != ',') out += c;
  }
  return out;
}

std::optional<int32_t> ParseInteger(std::string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == s.size()) return std::nullopt;
  const int64_t base = hex ? 16 : 10;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    const int digit = DigitValue(s[i], hex);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

bool IsEntryLine(std::string_view line) {
  if (line.size() < kMinEntryLength) return false;
  // The dashes first: most lines that are not entries fail there, and every
  // reader asks this of every line.
  if (line[kFirstDash - 1] != '-' || line[kSecondDash - 1] != '-') return false;
  std::string_view field = line.substr(kSizeColumn - 1, kSizeWidth);
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  field = field.substr(first, field.find_last_not_of(' ') - first + 1);
  char digits[kSizeWidth];
  size_t n = 0;
  for (char c : field) {
    if (c != ',') digits[n++] = c;
  }
  return ParseInteger(std::string_view(digits, n)).has_value();
}

int32_t DateKey(std::string_view date_column) {
  const int32_t mm = DateField(date_column, 0);
  const int32_t dd = DateField(date_column, 3);
  int32_t yy = DateField(date_column, 6);
  // DOS file dates begin in 1980, so 80-99 are the 1980s and 90s and every
  // lower two-digit year belongs to this century.
  if (yy <= 79) yy += 100;
  // The day count is defined in floating point: Int(YY*365.25 - 395.25) +
  // Int(MM*30.57) + DD. The first term is exact in binary, and MM*30.57 is
  // never within 0.01 of a whole number for a two-character field, so these
  // integer forms truncate (toward zero) to the very same values.
  int32_t key = (yy * 1461 - 1581) / 4 + (mm * 3057) / 100 + dd;
  if (mm > 2) key -= (yy % 4 == 0) ? 1 : 2;
  return key;
}

std::string EntryHead(std::string_view name, int32_t size) {
  std::string field = SizeText(size) + DateText();
  if (field.size() < kHeadFieldWidth) field.insert(0, kHeadFieldWidth - field.size(), ' ');
  return ui::PadRight(name, kNameWidth) + field;
}

const std::array<std::string, 6>& NewListingHeader() {
  static const std::array<std::string, 6> header = [] {
    auto repeat = [](size_t n, char c) { return std::string(n, c); };
    const char kTopLeft = '\xDA', kLine = '\xC4', kTopRight = '\xBF';
    const char kDoubleTopLeft = '\xC9', kDoubleLine = '\xCD', kJoin = '\xB5';
    const char kBar = '\xB3', kDoubleBar = '\xBA', kBottomLeft = '\xC0';
    const char kDownJoin = '\xD2', kBottomRight = '\xD9';
    const char kDoubleBottomLeft = '\xC8', kDoubleBottomRight = '\xBC';
    return std::array<std::string, 6>{
        repeat(45, ' ') + kTopLeft + repeat(17, kLine) + kTopRight,
        kDoubleTopLeft + repeat(5, kDoubleLine) + "[ KELDORIN Bulletin Board System ]" +
            repeat(5, kDoubleLine) + kJoin + " File Area No. ? " + kBar,
        kDoubleBar + repeat(44, ' ') + kBottomLeft + repeat(7, kLine) + kDownJoin +
            repeat(9, kLine) + kBottomRight,
        kDoubleBar + repeat(9, ' ') + "Place File Area Description Here!" + repeat(10, ' ') +
            kDoubleBar,
        kDoubleBar + repeat(52, ' ') + kDoubleBar,
        kDoubleBottomLeft + repeat(52, kDoubleLine) + kDoubleBottomRight,
    };
  }();
  return header;
}

}  // namespace listing
