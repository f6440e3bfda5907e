#pragma once
// The 8.3 names DOS services deal in, and the ASCII case folding they use.
#include <string>
#include <string_view>

namespace platform::dos::detail {

// A character DOS allows in a file name (letters of either case; bytes from
// 80h up are not allowed: host names are UTF-8, which would not read back
// as the same CP437 name).
bool IsNameChar(unsigned char c);
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
// "NAME." means NAME in DOS paths: the empty extension goes.
std::string_view DropEmptyExtension(std::string_view name);

}  // namespace platform::dos::detail
