/*
 * Converts text to code page 437 in two steps, with UTF-8 in between. The locale's character set
 * is looked up anew for each call, and text that already counts as UTF-8 skips the first step.
 */
#include "platform/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cerrno>

#include "platform/console/cp437.h"

namespace platform {

namespace {

std::string LocaleCharset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
  // Copied into a string before freelocale, since the name belongs to the locale object.
  std::string charset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return charset;
}

bool ReadsAsUtf8(const std::string& charset) {
  return charset == "UTF-8" || charset == "utf8" || charset == "ANSI_X3.4-1968" ||
         charset == "ASCII" || charset == "US-ASCII";
}

// The text in UTF-8; a byte that does not convert becomes '?'.
std::string ToUtf8(std::string_view text, const std::string& charset) {
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  // A character set iconv does not know is no error: the text goes on unchanged and is read as
  // UTF-8.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  std::string in(text);
  char* in_at = in.data();
  size_t in_left = in.size();
  std::array<char, 256> chunk{};
  while (in_left > 0) {
    char* out_at = chunk.data();
    size_t out_left = chunk.size();
    const size_t done = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    out.append(chunk.data(), chunk.size() - out_left);
    // E2BIG only means the chunk is full: 600 ASCII bytes take rounds of 256, 256 and 88. Other
    // errors skip one byte, so the loop always ends.
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';
      ++in_at;
      --in_left;
    }
  }
  iconv_close(converter);
  return out;
}

}  // namespace

std::string CharsetTextToCp437(std::string_view text, const std::string& charset) {
  if (ReadsAsUtf8(charset)) return Utf8ToCp437(text);
  return Utf8ToCp437(ToUtf8(text, charset));
}

std::string LocaleTextToCp437(std::string_view text) {
  return CharsetTextToCp437(text, LocaleCharset());
}

}  // namespace platform
