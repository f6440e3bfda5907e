/*
 * Keeps the process-wide table of drive roots and current directories and fills it from
 * ROZODEDU_DRIVES. ResetDos first drops handles, holds, faults and cached names, then parses the
 * variable into a separate array, copies that into the table, and last takes the current drive and
 * directory from the host working directory. Later moves go the other way: the table changes and
 * SyncHostDirectory makes the host follow.
 */
#include "platform/dos/drive_map.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/name_cache.h"
#include "platform/dos/paths.h"

namespace platform::dos {
namespace detail {

DriveTable& Drives() {
  // Built on first use, so calls made before ResetDos already find C: (index 2) mapped to the host
  // root.
  static DriveTable table = [] {
    DriveTable initial;
    initial.drives[2].root = "/";
    return initial;
  }();
  return table;
}

bool IsMapped(uint8_t drive) { return drive < kDriveCount && !Drives().drives[drive].root.empty(); }

namespace {

// "/srv//bbs/" -> "/srv/bbs"; the real path when the directory exists, so
// that the working directory (always a real path) is found under it.
std::string CleanRoot(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  char real[PATH_MAX];
  if (realpath(out.c_str(), real) != nullptr) return real;
  // A root that cannot be resolved stays mapped under its written path.
  return out;
}

}  // namespace

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string ParseDriveMap(std::string_view text, std::array<std::string, kDriveCount>& roots) {
  roots.fill({});
  size_t start = 0;
  // A start equal to the size still runs once, for empty text or after a trailing semicolon; that
  // empty entry is skipped, and end + 1 then lies past the size and stops the loop.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = text.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    const char letter = entry[0];
    const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    // The size test comes first so that entry[1] and entry[2] exist. Blanks are not trimmed: a
    // space after a semicolon makes the entry fail.
    if (entry.size() < 3 || !is_letter || entry[1] != '=' || entry[2] != '/') {
      return "ROZODEDU_DRIVES: " + Quote(entry) +
             " is not of the form LETTER=/host/directory (for example C=/srv/bbs;D=/mnt/cdrom)";
    }
    // Setting bit 0x20 folds upper case to lower: 'D' and 'd' both give 3.
    const uint8_t drive = static_cast<uint8_t>((letter | 0x20) - 'a');
    if (!roots[drive].empty()) {
      return std::string("ROZODEDU_DRIVES: drive ") + static_cast<char>('A' + drive) +
             ": is mapped twice";
    }
    roots[drive] = CleanRoot(entry.substr(2));
  }
  return {};
}

void SyncHostDirectory() {
  // The table holds upper-case DOS names, so HostPath has to find the host's own spelling; for C:
  // it is asked for "C:.".
  const std::string host = HostPath(std::string(1, static_cast<char>('A' + Drives().current)) + ":.");
  if (!host.empty() && chdir(host.c_str()) != 0) {
    // The directory went away under us; DOS keeps its idea of the current
    // directory all the same, and so do we.
  }
}

}  // namespace detail

uint8_t CurrentDrive() { return detail::Drives().current; }

std::string ResetDos() {
  detail::CloseAllHandles();
  detail::ReleaseAllHolds();
  ClearFaults();
  detail::ForgetNameMaps();
  detail::ForgetDirectories();
  detail::ResetFileSettings();

  detail::DriveTable& table = detail::Drives();
  std::array<std::string, detail::kDriveCount> roots;
  std::string problem;
  if (const char* value = std::getenv("ROZODEDU_DRIVES"); value != nullptr) {
    problem = detail::ParseDriveMap(value, roots);
  } else {
    // Only an unset variable gives this default; one set to empty text is parsed, maps nothing and
    // ends in the "maps no drive" message.
    roots[2] = "/";
  }
  bool any = false;
  for (uint8_t d = 0; d < detail::kDriveCount; ++d) {
    // The parser may have filled some roots before it met a bad entry, so those are dropped too.
    table.drives[d].root = problem.empty() ? roots[d] : std::string();
    table.drives[d].cwd.clear();
    any = any || !table.drives[d].root.empty();
  }
  table.current = 2;
  // A map we cannot read maps nothing: no guess at what was meant.
  if (!problem.empty()) return problem;
  if (!any) return "ROZODEDU_DRIVES maps no drive; set it, for example to C=/srv/bbs";
  // Without C:, the lowest mapped letter becomes current: "F=/y;D=/x" gives D:. It stands only if
  // the working directory cannot be placed below.
  if (!detail::IsMapped(2)) {
    for (uint8_t d = 0; d < detail::kDriveCount; ++d) {
      if (detail::IsMapped(d)) {
        table.current = d;
        break;
      }
    }
  }

  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    return std::string("the working directory cannot be read: ") + std::strerror(errno);
  }
  uint8_t drive = 0;
  std::vector<std::string> components;
  std::string bad_name;
  // Either failure leaves the drives mapped, each at its root.
  if (!detail::LocateHost(cwd, drive, components, bad_name)) {
    if (!bad_name.empty()) {
      return std::string("the working directory ") + cwd + " passes through " + detail::Quote(bad_name) +
             ", which is not a DOS 8.3 name; start in a directory whose path has only 8.3 "
             "names below a mapped drive, or map a drive below it in ROZODEDU_DRIVES";
    }
    return std::string("the working directory ") + cwd +
           " lies on no mapped drive; map one in ROZODEDU_DRIVES, for example "
           "ROZODEDU_DRIVES=\"C=" + cwd + "\"";
  }
  table.current = drive;
  table.drives[drive].cwd = std::move(components);
  return {};
}

}  // namespace platform::dos
