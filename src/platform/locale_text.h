#pragma once
// Text typed on the command line, in the character set of the user's
// locale, as the code page 437 bytes the board's files hold: area names to
// match, a default description to write.
#include <string>
#include <string_view>

namespace platform {

// Through the locale's character set (LC_ALL, LC_CTYPE, LANG). Characters
// code page 437 has no byte for become '?'.
std::string LocaleTextToCp437(std::string_view text);

// The same from a named character set ("UTF-8", "ISO-8859-1"). The C
// locale's ASCII is read as UTF-8, of which it is a part: a job started by
// cron often has no locale set, while its script is written in UTF-8.
std::string CharsetTextToCp437(std::string_view text, const std::string& charset);

}  // namespace platform
