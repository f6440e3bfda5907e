/*
 * Matches file names against DOS patterns by bringing both to the same 11 blank-padded, upper-case
 * characters. ParsePattern builds the pattern's template and may refuse it; Matches builds the
 * name's without any checks and compares position by position.
 */
#include "platform/dos/wildcards.h"

#include "platform/dos/dos.h"
#include "platform/dos/host_names.h"

namespace platform::dos::detail {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Fills one field (8 or 3 wide) of a template; false on a bad character.
bool FillField(std::string_view text, char* field, size_t width) {
  size_t i = 0;
  for (char c : text) {
    if (c == '*') {
      while (i < width) field[i++] = '?';
      return true;  // DOS ignores what follows the star within the field
    }
    if (c != '?' && !IsNameChar(static_cast<unsigned char>(c))) return false;
    // Characters past the width are dropped, but only after the check above, so a bad one still
    // fails the pattern.
    if (i < width) field[i++] = Upper(c);
  }
  while (i < width) field[i++] = ' ';
  return true;
}

NameTemplate ToTemplate(std::string_view name) {
  NameTemplate out;
  out.fill(' ');
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  for (size_t i = 0; i < base.size() && i < 8; ++i) out[i] = Upper(base[i]);
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    for (size_t i = 0; i < ext.size() && i < 3; ++i) out[8 + i] = Upper(ext[i]);
  }
  return out;
}

}  // namespace

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool ParsePattern(std::string_view pattern, NameTemplate& out) {
  if (pattern.empty()) return false;
  const size_t dot = pattern.find('.');
  if (dot != std::string_view::npos && pattern.find('.', dot + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view base = pattern.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  // A pattern needs a base: ".TXT" is refused, while "A." is accepted with a blank extension.
  if (base.empty()) return false;
  return FillField(base, out.data(), 8) && FillField(ext, out.data() + 8, 3);
}

// "A?.TXT" matches A.TXT, since ? accepts the blank, but not ABC.TXT, whose C meets a blank in the
// pattern.
bool Matches(const NameTemplate& pattern, std::string_view name) {
  const NameTemplate entry = ToTemplate(name);
  for (size_t i = 0; i < entry.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != entry[i]) return false;
  }
  return true;
}

}  // namespace platform::dos::detail

namespace platform::dos {

// True for whatever parses, so a plain README.TXT passes too; HasWildcards tests for * or ?.
bool IsWildcardPattern(std::string_view pattern) {
  detail::NameTemplate parsed;
  return detail::ParsePattern(pattern, parsed);
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  detail::NameTemplate parsed;
  // A pattern that does not parse matches nothing, and its unfinished template is not read.
  return detail::ParsePattern(pattern, parsed) && detail::Matches(parsed, name);
}

}  // namespace platform::dos
