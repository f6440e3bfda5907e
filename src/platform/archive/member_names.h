#pragma once
// Names of archive members as stored by strangers: a member is matched by
// its base name only, never by the path it claims.
#include <string_view>

namespace platform::detail {

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// Archives made on DOS may separate folders with backslashes.
inline std::string_view BaseName(std::string_view stored) {
  size_t cut = stored.find_last_of("/\\");
  return cut == std::string_view::npos ? stored : stored.substr(cut + 1);
}

inline bool IsTopLevel(std::string_view stored) {
  // "./FILE_ID.DIZ" and "/FILE_ID.DIZ" are still at the archive's top.
  while (stored.starts_with("./") || stored.starts_with(".\\")) stored.remove_prefix(2);
  while (!stored.empty() && (stored.front() == '/' || stored.front() == '\\')) stored.remove_prefix(1);
  return stored.find_first_of("/\\") == std::string_view::npos;
}

inline bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace platform::detail
