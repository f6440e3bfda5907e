/*
 * Turns DOS path text into host paths and back. ParseDosPath settles the drive, current directory
 * and dots; Resolve then walks the parents with WalkDirectories and looks up the last component in
 * the directory reached. Directories found on the way go into one map shared by the whole process.
 * An entry there may be stale, so Resolve repeats the walk without the map when a remembered
 * directory is gone. LocateHost works the other way, comparing a host path with the mapped roots.
 */
#include "platform/dos/paths.h"

#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "platform/dos/dos.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/host_names.h"
#include "platform/dos/name_cache.h"

namespace platform::dos {
namespace detail {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// DOS directory ("C:FILES\NEW") -> host directory. Saves walking the same
// directories for every file of a pass; an entry that no longer exists is
// noticed by the lookup in it and walked again.
constexpr size_t kMaxDirectories = 256;

std::unordered_map<std::string, std::string>& Directories() {
  static std::unordered_map<std::string, std::string> directories;
  return directories;
}

// The backslash after each component keeps keys apart: drive 2 with FILES and NEW gives
// "C:FILES\NEW\" for count 2 and "C:FILES\" for count 1.
std::string DirectoryKey(uint8_t drive, const std::vector<std::string>& components, size_t count) {
  std::string key(1, static_cast<char>('A' + drive));
  key += ':';
  for (size_t i = 0; i < count; ++i) {
    key += components[i];
    key += '\\';
  }
  return key;
}

// Follows a symbolic link that the lookup found; false when it dangles.
bool Follow(const std::string& host, struct stat& info) {
  if (!S_ISLNK(info.st_mode)) return true;
  return stat(host.c_str(), &info) == 0;
}

// The host directory of the first `count` components (upper-case DOS
// names); kPathNotFound when one is missing or is not a directory.
uint16_t WalkDirectories(uint8_t drive, const std::vector<std::string>& components, size_t count,
                         bool use_cache, std::string& host, bool& from_cache) {
  from_cache = false;
  host = Drives().drives[drive].root;
  if (count == 0) return kOk;
  auto& cache = Directories();
  // Only the full prefix is looked up, and a hit is returned unchecked; from_cache tells the
  // caller that a failure in this directory may come from a stale entry.
  if (use_cache) {
    auto it = cache.find(DirectoryKey(drive, components, count));
    if (it != cache.end()) {
      host = it->second;
      from_cache = true;
      return kOk;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    if (!IsDosName(components[i])) return kPathNotFound;
    std::string name;
    struct stat info{};
    if (FindHostName(host, components[i], name, info) != Lookup::Found) return kPathNotFound;
    host = JoinHost(host, name);
    if (!Follow(host, info) || !S_ISDIR(info.st_mode)) return kPathNotFound;
    if (cache.size() >= kMaxDirectories) cache.clear();
    // Each level is stored, so walking A\B also serves a later path into A. A walk without the
    // cache overwrites stale entries here.
    cache[DirectoryKey(drive, components, i + 1)] = host;
  }
  return kOk;
}

}  // namespace

uint16_t ParseDosPath(std::string_view text, DosPath& out) {
  out = DosPath{};
  if (text.empty()) return kPathNotFound;
  const DriveTable& table = Drives();
  out.drive = table.current;
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = text[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
      return kPathNotFound;
    }
    // Setting bit 0x20 folds the letter to lower case: 'C' is 0x43, becomes 0x63, and less 'a'
    // (0x61) gives drive 2.
    out.drive = static_cast<uint8_t>((letter | 0x20) - 'a');
    text.remove_prefix(2);
  }
  if (!IsMapped(out.drive)) return kPathNotFound;
  // Without a leading separator the path starts from its own drive's current directory: "C:NEW"
  // uses C's even while another drive is current.
  if (!text.empty() && IsSeparator(text.front())) {
    text.remove_prefix(1);
  } else {
    out.components = table.drives[out.drive].cwd;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view part = text.substr(start, end - start);
    if (part.empty()) return kPathNotFound;  // "A\\B" or a leading "\\"
    // In "A\B\" the part B ends at index 3 of 4, which sets the flag; start then becomes 4 and the
    // loop ends before an empty part could be refused.
    if (end + 1 == text.size()) out.trailing_separator = true;
    start = end + 1;
    if (part == ".") continue;
    if (part == "..") {
      // DOS refuses to climb above the root, and so do we: it would leave
      // the drive's host directory.
      if (out.components.empty()) return kPathNotFound;
      out.components.pop_back();
      continue;
    }
    out.components.emplace_back(DropEmptyExtension(part));
  }
  return kOk;
}

uint16_t Resolve(std::string_view text, Resolved& out, bool pattern_last) {
  out = Resolved{};
  DosPath path;
  if (uint16_t error = ParseDosPath(text, path); error != kOk) return error;
  out.drive = path.drive;
  out.trailing_separator = path.trailing_separator;
  // The upper-case copies serve as cache keys; path keeps the spelling as written for a name that
  // does not exist yet.
  for (const std::string& component : path.components) out.components.push_back(UpperAscii(component));

  if (path.components.empty()) {
    out.is_root = true;
    out.dir = out.host = Drives().drives[path.drive].root;
    if (stat(out.host.c_str(), &out.info) != 0 || !S_ISDIR(out.info.st_mode)) return kPathNotFound;
    out.exists = true;
    return kOk;
  }

  const size_t parents = path.components.size() - 1;
  const std::string& last = path.components.back();
  if (!pattern_last && !IsDosName(last)) return kPathNotFound;
  // The second pass runs only when the first used a remembered directory that is gone; from_cache
  // stays false in it, so it cannot ask for a third.
  for (bool use_cache : {true, false}) {
    bool from_cache = false;
    if (uint16_t error = WalkDirectories(path.drive, out.components, parents, use_cache, out.dir, from_cache);
        error != kOk) {
      return error;
    }
    if (pattern_last) {
      // The caller reads the directory; make sure it is still there.
      struct stat dir_info{};
      if (stat(out.dir.c_str(), &dir_info) != 0 || !S_ISDIR(dir_info.st_mode)) {
        if (from_cache) continue;
        return kPathNotFound;
      }
      out.name = last;
      out.host = JoinHost(out.dir, last);
      return kOk;
    }
    const Lookup found = FindHostName(out.dir, last, out.name, out.info);
    if (found == Lookup::DirectoryGone) {
      if (from_cache) continue;
      return kPathNotFound;
    }
    if (found == Lookup::Missing) out.name = last;
    out.host = JoinHost(out.dir, out.name);
    if (found == Lookup::Found) {
      // This holds for a dangling link too, so callers must also look at info.st_mode: as S_IFLNK
      // it is neither a regular file nor a directory.
      out.exists = true;
      if (!Follow(out.host, out.info)) {
        // A dangling link: the name is taken, but there is no file.
        out.info.st_mode = S_IFLNK;
      }
    }
    return kOk;
  }
  return kPathNotFound;
}

bool LocateHost(std::string_view host, uint8_t& drive, std::vector<std::string>& components,
                std::string& bad_name) {
  bad_name.clear();
  const DriveTable& table = Drives();
  size_t best_length = 0;
  bool found = false;
  // The longest matching root wins: with /srv and /srv/dos both mapped, /srv/dos/A belongs to the
  // second. Of two drives on the same root, the lower letter is kept.
  for (uint8_t d = 0; d < kDriveCount; ++d) {
    const std::string& root = table.drives[d].root;
    if (root.empty()) continue;
    // A slash must follow the root, or /srv/dos2 would count as inside /srv/dos. The root "/"
    // already ends in one and is tested apart.
    const bool inside = root == "/" ? (!host.empty() && host.front() == '/')
                                    : (host.substr(0, root.size()) == root &&
                                       (host.size() == root.size() || host[root.size()] == '/'));
    if (inside && (!found || root.size() > best_length)) {
      found = true;
      best_length = root.size();
      drive = d;
    }
  }
  if (!found) return false;
  components.clear();
  std::string_view rest = host.substr(best_length);
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (!IsDosName(part)) {
      // Filled only here, so an empty bad_name on failure means that no root held the path.
      bad_name = std::string(part);
      return false;
    }
    components.push_back(UpperAscii(part));
  }
  return true;
}

// Keys hold the drive letter but not its root, so entries from before a change of root would still
// be found.
void ForgetDirectories() { Directories().clear(); }

}  // namespace detail

std::string HostPath(std::string_view dos_path) {
  detail::Resolved resolved;
  if (detail::Resolve(dos_path, resolved) != kOk) return {};
  return resolved.host;
}

std::string DosPathOfHost(std::string_view host_path) {
  std::string path(host_path);
  char real[PATH_MAX];
  // Roots are compared as text, so links and dots are resolved first; when realpath fails, as for
  // a missing file, the text is used as given.
  if (realpath(path.c_str(), real) != nullptr) path = real;
  uint8_t drive = 0;
  std::vector<std::string> components;
  std::string bad_name;
  if (!detail::LocateHost(path, drive, components, bad_name)) return {};
  std::string out(1, static_cast<char>('A' + drive));
  out += ":\\";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += '\\';
    out += components[i];
  }
  return out;
}

}  // namespace platform::dos
