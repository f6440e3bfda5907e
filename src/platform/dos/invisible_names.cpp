/*
 * Counts the regular files in a host directory that fail the 8.3 test, checking names first to
 * save an lstat.
 */
#include "platform/dos/invisible_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos.h"

namespace platform::dos {

uint32_t InvisibleNameCount(std::string_view dos_dir) {
  std::string host_dir = HostPath(dos_dir);
  if (host_dir.empty()) return 0;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return 0;
  uint32_t count = 0;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // Dot-files are hidden files: DOS would not offer them either.
    if (name.empty() || name[0] == '.' || IsDosName(name)) continue;
    struct stat info{};
    std::string full = host_dir + "/" + name;
    // lstat does not follow links, so a link to a regular file is not counted; an entry deleted
    // since readdir is skipped.
    if (lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace platform::dos
