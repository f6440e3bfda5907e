#pragma once
// Listing bytes for test expectations, written out by hand rather than by
// the code under test.
#include <algorithm>
#include <string>
#include <vector>

#include "listing/listing_format.h"

namespace testing_support {

// The lines, each ended by CR LF.
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Name in 12 columns, the size text right-aligned in 9, the date, the
// description.
inline std::string EntryLine(const std::string& name, const std::string& size_text,
                             const std::string& date, const std::string& description) {
  std::string line = name + std::string(12 - std::min<size_t>(12, name.size()), ' ');
  line += std::string(9 - std::min<size_t>(9, size_text.size()), ' ') + size_text;
  return line + "  " + date + "  " + description;
}

// The size column's text without its trailing blanks.
inline std::string SizeColumn(int32_t size) {
  std::string text = listing::SizeText(size);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace testing_support
