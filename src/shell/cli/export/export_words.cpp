// Numbers and dates as the exported lists write them.
#include <string>

#include "listing/listing_format.h"
#include "shell/cli/export/export_writers.h"
#include "ui/text_helpers.h"

namespace shell::cli {

std::string GroupedNumber(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return n < 0 ? "-" + digits : digits;
}

std::string FilesAndBytes(uint32_t files, int64_t bytes) {
  return GroupedNumber(files) + (files == 1 ? " file, " : " files, ") + GroupedNumber(bytes) +
         (bytes == 1 ? " byte" : " bytes");
}

std::string IsoDate(const platform::CalendarDate& date) {
  // By hand: a page of a hundred thousand entries asks for as many dates.
  std::string text = "0000-00-00";
  auto put = [&text](size_t end, int value, int digits) {
    for (int i = 0; i < digits; ++i, value /= 10) text[end - i] = static_cast<char>('0' + value % 10);
  };
  put(3, date.year, 4);
  put(6, date.month, 2);
  put(9, date.day, 2);
  return text;
}

std::string ListingDate(const platform::CalendarDate& date) {
  return listing::TwoDigits(ui::IntToText(date.month)) + "-" + listing::TwoDigits(ui::IntToText(date.day)) +
         "-" + listing::TwoDigits(ui::IntToText(((date.year % 100) + 100) % 100));
}

}  // namespace shell::cli
