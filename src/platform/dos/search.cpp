#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/host_names.h"
#include "platform/dos/name_cache.h"
#include "platform/dos/paths.h"
#include "platform/dos/packed_time.h"
#include "platform/dos/wildcards.h"

namespace platform::dos {
namespace {

// What DOS would store for the entry; 0 for what it could not show
// (devices, sockets, FIFOs).
uint8_t AttributesOf(const struct stat& info) {
  uint8_t attr = 0;
  if (S_ISDIR(info.st_mode)) {
    attr = kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attr = kAttrArchive;
  } else {
    return 0;
  }
  if (detail::IsReadOnly(info)) attr |= kAttrReadOnly;
  return attr;
}

// DOS's rule: an entry is found unless it has a hidden, system or directory
// bit the mask lacks; read-only and archive never keep one out.
bool MaskAdmits(uint8_t attr, uint8_t mask) {
  constexpr uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (attr & kSpecial & ~mask) == 0;
}

void Fill(SearchRec& rec, std::string_view name, uint8_t attr, const struct stat& info) {
  rec.attr = attr;
  rec.time = detail::PackDosTime(info.st_mtime);
  rec.size = info.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.st_size);
  rec.name = detail::UpperAscii(name);
}

// "." and ".." as a template sees them: the dots in the name field.
bool MatchesDotEntry(const detail::NameTemplate& pattern, std::string_view name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = i < name.size() ? '.' : ' ';
    if (pattern[i] != '?' && pattern[i] != c) return false;
  }
  return true;
}

uint16_t FindExact(const detail::Resolved& target, SearchRec& rec) {
  if (!target.exists) return kFileNotFound;
  const uint8_t attr = AttributesOf(target.info);
  if (attr == 0 || !MaskAdmits(attr, rec.search_attr)) return kFileNotFound;
  rec.host_dir = target.dir;
  Fill(rec, target.name, attr, target.info);
  return kOk;
}

}  // namespace

uint16_t FindFirst(std::string_view path_pattern, uint8_t attributes, SearchRec& rec) {
  rec = SearchRec{};
  rec.search_attr = attributes;
  const size_t cut = path_pattern.find_last_of("\\/:");
  const std::string_view last = cut == std::string_view::npos ? path_pattern : path_pattern.substr(cut + 1);
  const bool wildcards = detail::HasWildcards(last);
  detail::Resolved where;
  if (uint16_t error = detail::Resolve(path_pattern, where, wildcards); error != kOk) return error;
  if (where.is_root || where.trailing_separator) return kPathNotFound;  // no name to look for
  rec.pattern = detail::UpperAscii(where.name);
  if (!wildcards) return FindExact(where, rec);

  detail::NameTemplate pattern;
  if (!detail::ParsePattern(where.name, pattern)) return kPathNotFound;
  std::vector<std::pair<std::string, std::string>> matching;  // upper-case, host name
  const bool read = detail::ReadDirectory(where.dir, [&](std::string_view name) {
    if (IsDosName(name) && detail::Matches(pattern, name)) matching.emplace_back(detail::UpperAscii(name), name);
  });
  if (!read) return kPathNotFound;
  // A steady order, alphabetical as the names show; the directory's own
  // order changes from one file system to the next.
  std::sort(matching.begin(), matching.end());
  // DOS lists a subdirectory's "." and ".." first.
  if ((attributes & kAttrDirectory) != 0 && where.components.size() > 1) {
    for (const char* dots : {"..", "."}) {
      if (MatchesDotEntry(pattern, dots)) matching.insert(matching.begin(), {dots, dots});
    }
  }
  rec.host_dir = where.dir;
  rec.pending.reserve(matching.size());
  for (auto it = matching.rbegin(); it != matching.rend(); ++it) rec.pending.push_back(std::move(it->second));
  const uint16_t result = FindNext(rec);
  return result == kNoMoreFiles ? kFileNotFound : result;
}

uint16_t FindNext(SearchRec& rec) {
  while (!rec.pending.empty()) {
    const std::string name = std::move(rec.pending.back());
    rec.pending.pop_back();
    struct stat info{};
    if (stat(detail::JoinHost(rec.host_dir, name).c_str(), &info) != 0) continue;  // gone meanwhile
    const uint8_t attr = AttributesOf(info);
    if (attr == 0 || !MaskAdmits(attr, rec.search_attr)) continue;
    Fill(rec, name, attr, info);
    return kOk;
  }
  return kNoMoreFiles;
}

}  // namespace platform::dos
