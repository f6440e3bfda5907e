#include "listing/entry_fields.h"

#include "listing/listing_format.h"

namespace listing {

namespace {

// Columns of an entry line, counted from 1.
constexpr size_t kNameWidth = 12;
constexpr size_t kSizeColumn = 13;
constexpr size_t kSizeWidth = 9;
constexpr size_t kDateColumn = 24;
constexpr size_t kDateWidth = 8;

// Two-digit years below this are of this century, as DateKey reads them.
constexpr int32_t kCenturyPivot = 80;

std::string_view Columns(std::string_view line, size_t first, size_t width) {
  if (first - 1 >= line.size()) return {};
  return line.substr(first - 1, width);
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The column without its commas, in `room` (at least as long): no text is
// made for every entry line.
std::string_view WithoutCommas(std::string_view column, char* room) {
  size_t n = 0;
  for (char c : column) {
    if (c != ',') room[n++] = c;
  }
  return {room, n};
}

// Two characters by the listing's conversion; two digits, the usual case,
// without it.
std::optional<int32_t> DateField(std::string_view two) {
  if (two[0] >= '0' && two[0] <= '9' && two[1] >= '0' && two[1] <= '9') return (two[0] - '0') * 10 + (two[1] - '0');
  return ParseInteger(two);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

EntryFields ReadEntryFields(std::string_view entry_line) {
  EntryFields fields;
  char digits[kSizeWidth];
  fields.name = Trimmed(Columns(entry_line, 1, kNameWidth));
  fields.size_text = Trimmed(Columns(entry_line, kSizeColumn, kSizeWidth));
  if (const auto size = ParseInteger(WithoutCommas(fields.size_text, digits)); size && *size >= 0) {
    fields.size = *size;
  }
  fields.date_text = Columns(entry_line, kDateColumn, kDateWidth);
  fields.date = ReadDateColumn(fields.date_text);
  // The two blanks after the date column are the separator; a hand-edited
  // line with something else there keeps it in its description.
  std::string_view rest = entry_line.substr(std::min(entry_line.size(), kDateColumn - 1 + kDateWidth));
  for (int blank = 0; blank < 2 && !rest.empty() && rest.front() == ' '; ++blank) rest.remove_prefix(1);
  fields.description = rest;
  return fields;
}

std::optional<platform::CalendarDate> ReadDateColumn(std::string_view column) {
  if (column.size() != kDateWidth || column[2] != '-' || column[5] != '-') return std::nullopt;
  const auto month = DateField(column.substr(0, 2));
  const auto day = DateField(column.substr(3, 2));
  const auto year = DateField(column.substr(6, 2));
  if (!month || !day || !year || *year < 0 || *year > 99) return std::nullopt;
  platform::CalendarDate date;
  date.year = *year < kCenturyPivot ? 2000 + *year : 1900 + *year;
  if (*month < 1 || *month > 12) return std::nullopt;
  date.month = *month;
  if (*day < 1 || *day > DaysInMonth(date.year, date.month)) return std::nullopt;
  date.day = *day;
  return date;
}

std::string_view ContinuationText(std::string_view line) {
  if (!line.empty() && line.front() == kContinuationMarker) line.remove_prefix(1);
  return line;
}

}  // namespace listing
