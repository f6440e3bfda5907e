/*
 * Checks names against the 8.3 form and folds ASCII case without regard to the locale. IsDosName
 * cuts a name at its first dot and tests both parts with IsNameChar, which refuses a dot, so a
 * second dot fails in the extension.
 */
#include "platform/dos/host_names.h"

#include "platform/dos/dos.h"

namespace platform::dos {
namespace detail {

bool IsNameChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(':
    case ')': case '-': case '@': case '^': case '_': case '`': case '{':
    case '}': case '~':
      return true;
    default:
      return false;
  }
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view DropEmptyExtension(std::string_view name) {
  // The only dot must come last and not first: "README." becomes "README", while "A.B.", "." and
  // ".." stay as they are.
  if (name.size() > 1 && name.back() == '.' && name.find('.') == name.size() - 1) {
    name.remove_suffix(1);
  }
  return name;
}

}  // namespace detail

bool IsDosName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  for (unsigned char c : base) {
    if (!detail::IsNameChar(c)) return false;
  }
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = name.substr(dot + 1);
  // A dot calls for an extension of 1 to 3 characters: "NAME." fails here unless
  // DropEmptyExtension has taken its dot off first.
  if (ext.empty() || ext.size() > 3) return false;
  for (unsigned char c : ext) {
    if (!detail::IsNameChar(c)) return false;
  }
  return true;
}

}  // namespace platform::dos
