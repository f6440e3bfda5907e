#pragma once
// The listing file: entry lines, continuation lines, the new-listing header
// and the texts of the size and date columns.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace listing {

constexpr char kContinuationMarker = 0x02;

// With two trailing blanks. Always within nine columns for a size from 0:
// 100,000,000 on loses its comma, 1,000,000,000 on is written $ and hex.
std::string SizeText(int32_t size);
std::string DateText();               // mm-dd-yy and two blanks, 10 chars
std::string TwoDigits(std::string_view s);
std::string RemoveCommas(std::string_view s);
// The whole-field number conversion of the listing: optional sign, decimal digits
// or $ and hex digits, all of it consumed, within signed 32 bits.
std::optional<int32_t> ParseInteger(std::string_view s);
bool IsEntryLine(std::string_view line);
// Day count of an mm-dd-yy date column; orders like the calendar, reading
// 80-99 as 1980-1999 and 00-79 as 2000-2079.
int32_t DateKey(std::string_view date_column);
// File name padded to 12, then size and date right-aligned in 21 or more.
std::string EntryHead(std::string_view name, int32_t size);
// The six lines of a new listing's header, as bytes.
const std::array<std::string, 6>& NewListingHeader();

}  // namespace listing
