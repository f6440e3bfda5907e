// Numbers and dates as the exported lists write them.
#include <cstdio>
#include <string>

#include "listing/listing_format.h"
#include "shell/cli/export_writers.h"
#include "ui/text_helpers.h"

namespace shell::cli {

std::string GroupedNumber(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Works from the right, so the places still to come do not shift: 1234567 becomes 1234,567 and
  // then 1,234,567.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return n < 0 ? "-" + digits : digits;
}

std::string FilesAndBytes(uint32_t files, int64_t bytes) {
  return GroupedNumber(files) + (files == 1 ? " file, " : " files, ") + GroupedNumber(bytes) +
         (bytes == 1 ? " byte" : " bytes");
}

std::string IsoDate(const platform::CalendarDate& date) {
  char text[16];
  // Zero padding keeps the width fixed, so 5 March 2026 gives 2026-03-05.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string ListingDate(const platform::CalendarDate& date) {
  // The second remainder keeps the year within 0 to 99 even when it is negative: 2026 gives 26, -1
  // gives 99.
  return listing::TwoDigits(ui::IntToText(date.month)) + "-" + listing::TwoDigits(ui::IntToText(date.day)) +
         "-" + listing::TwoDigits(ui::IntToText(((date.year % 100) + 100) % 100));
}

}  // namespace shell::cli
