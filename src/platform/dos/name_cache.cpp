#include "platform/dos/name_cache.h"

#include <dirent.h>

#include <cerrno>
#include <ctime>
#include <unordered_map>

#include "platform/dos/dos.h"
#include "platform/dos/host_names.h"

namespace platform::dos {
namespace {

uint64_t scan_count = 0;

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  bool operator==(const Stamp& other) const {
    return dev == other.dev && ino == other.ino && mtime.tv_sec == other.mtime.tv_sec &&
           mtime.tv_nsec == other.mtime.tv_nsec && ctime.tv_sec == other.ctime.tv_sec &&
           ctime.tv_nsec == other.ctime.tv_nsec;
  }
};

struct NameMap {
  Stamp stamp;
  // A change made later within the same tick of the file system's clock
  // would leave the stamp as it is: a map read in the tick of the last
  // change can vouch for the names it holds, not for the ones it lacks.
  bool complete = false;
  std::unordered_map<std::string, std::string> by_upper;  // upper-case -> mixed-case host name
  // Two host names differ only in case: which one a removal leaves is
  // for the directory to say, not the map.
  bool has_case_twins = false;
};

constexpr size_t kMaxMaps = 16;

std::unordered_map<std::string, NameMap>& Maps() {
  static std::unordered_map<std::string, NameMap> maps;
  return maps;
}

Stamp StampOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// True when no change after `read_start` can keep the directory's ctime.
// File systems stamp changes with the coarse real-time clock; one whose
// stamps carry no nanoseconds counts in whole seconds (or two).
bool StampIsSettled(const Stamp& stamp, const timespec& read_start) {
  timespec limit = stamp.ctime;
  if (limit.tv_nsec == 0) limit.tv_sec += 2;
  return Before(limit, read_start);
}

bool Probe(const std::string& host_dir, const std::string& name, struct stat& info) {
  return lstat(detail::JoinHost(host_dir, name).c_str(), &info) == 0;
}

NameMap* Rebuild(const std::string& host_dir, const struct stat& dir_info) {
  timespec read_start{};
  clock_gettime(CLOCK_REALTIME_COARSE, &read_start);
  std::unordered_map<std::string, std::string> by_upper;
  bool twins = false;
  const bool read = detail::ReadDirectory(host_dir, [&](std::string_view name) {
    if (!IsDosName(name)) return;
    std::string upper = detail::UpperAscii(name);
    // Names all in one case are found by the upper- and lower-case tries;
    // the map holds only the mixed ones, so that it costs nothing in the
    // usual directory.
    if (upper == name || detail::LowerAscii(name) == name) return;
    auto [it, added] = by_upper.emplace(std::move(upper), name);
    // Two host names that differ only in case: the smaller one wins, so
    // the choice does not depend on the order the directory gives.
    if (!added && name < it->second) it->second = std::string(name);
    twins = twins || !added;
  });
  if (!read) return nullptr;
  auto& maps = Maps();
  if (maps.size() >= kMaxMaps && maps.find(host_dir) == maps.end()) maps.clear();
  NameMap& map = maps[host_dir];
  map.stamp = StampOf(dir_info);
  map.complete = StampIsSettled(map.stamp, read_start);
  map.by_upper = std::move(by_upper);
  map.has_case_twins = twins;
  return &map;
}

}  // namespace

uint64_t DirectoryScanCount() { return scan_count; }

namespace detail {

std::string JoinHost(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool ReadDirectory(const std::string& host_dir, const std::function<void(std::string_view)>& each) {
  ++scan_count;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return false;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") each(name);
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  errno = error;
  return error == 0;
}

// Which spelling last found a name in a directory: as written, upper or
// lower case. Tried first next time, so that a directory of lower-case host
// names costs one lstat per upper-case DOS name, not two.
namespace {
std::unordered_map<std::string, int>& Spellings() {
  static std::unordered_map<std::string, int> spellings;
  return spellings;
}
}  // namespace

Lookup FindHostName(const std::string& host_dir, std::string_view dos_name,
                    std::string& host_name, struct stat& info) {
  const std::string spellings[3] = {std::string(dos_name), UpperAscii(dos_name), LowerAscii(dos_name)};
  auto& hints = Spellings();
  auto hint = hints.find(host_dir);
  const int first = hint == hints.end() ? 0 : hint->second;
  const int order[3] = {first, first == 0 ? 1 : 0, first == 2 ? 1 : 2};
  for (int p = 0; p < 3; ++p) {
    const std::string& spelling = spellings[order[p]];
    if ((p >= 1 && spelling == spellings[order[0]]) || (p == 2 && spelling == spellings[order[1]])) continue;
    if (Probe(host_dir, spelling, info)) {
      host_name = spelling;
      if (p != 0) {
        if (hints.size() >= kMaxMaps * 4) hints.clear();
        hints[host_dir] = order[p];
      }
      return Lookup::Found;
    }
  }

  struct stat dir_info{};
  if (stat(host_dir.c_str(), &dir_info) != 0 || !S_ISDIR(dir_info.st_mode)) {
    return Lookup::DirectoryGone;
  }
  auto& maps = Maps();
  auto it = maps.find(host_dir);
  NameMap* map = it == maps.end() ? nullptr : &it->second;
  bool fresh = false;
  if (map == nullptr || !(map->stamp == StampOf(dir_info))) {
    map = Rebuild(host_dir, dir_info);
    fresh = true;
    if (map == nullptr) return Lookup::Missing;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto hit = map->by_upper.find(spellings[1]);
    if (hit != map->by_upper.end()) {
      if (Probe(host_dir, hit->second, info)) {
        host_name = hit->second;
        return Lookup::Found;
      }
    } else if (map->complete) {
      return Lookup::Missing;
    }
    // A stale hit, or a miss the map cannot vouch for: read it once more.
    if (fresh) break;
    map = Rebuild(host_dir, dir_info);
    fresh = true;
    if (map == nullptr) return Lookup::Missing;
  }
  return Lookup::Missing;
}

void ForgetNameMaps() {
  Maps().clear();
  Spellings().clear();
}

OwnChange BeginOwnChange(const std::string& host_dir) {
  OwnChange change{host_dir};
  auto& maps = Maps();
  const auto it = maps.find(host_dir);
  if (it == maps.end() || !it->second.complete) return change;
  struct stat dir_info{};
  change.map_current = stat(host_dir.c_str(), &dir_info) == 0 && it->second.stamp == StampOf(dir_info);
  return change;
}

void EndOwnChange(const OwnChange& change, bool done, std::string_view removed, std::string_view added) {
  if (!change.map_current) return;
  // The caller still reads the error of its own change.
  struct KeepErrno {
    int saved = errno;
    ~KeepErrno() { errno = saved; }
  } keep_errno;
  auto& maps = Maps();
  const auto it = maps.find(change.dir);
  if (it == maps.end()) return;
  NameMap& map = it->second;
  struct stat dir_info{};
  if (stat(change.dir.c_str(), &dir_info) != 0) {
    maps.erase(it);
    return;
  }
  if (!done) return;  // nothing of ours changed; the stamp says whether others did
  auto is_mixed = [](std::string_view name) {
    return IsDosName(name) && UpperAscii(name) != name && LowerAscii(name) != name;
  };
  if (!removed.empty() && is_mixed(removed)) {
    const auto hit = map.by_upper.find(UpperAscii(removed));
    if (hit != map.by_upper.end() && hit->second == removed) {
      if (map.has_case_twins) {
        maps.erase(it);  // read again next time rather than guess
        return;
      }
      map.by_upper.erase(hit);
    }
  }
  if (!added.empty() && is_mixed(added)) {
    auto [hit, fresh] = map.by_upper.emplace(UpperAscii(added), added);
    if (!fresh && hit->second != added) {
      map.has_case_twins = true;
      if (std::string_view(hit->second) > added) hit->second = std::string(added);
    }
  }
  map.stamp = StampOf(dir_info);
}

}  // namespace detail
}  // namespace platform::dos
