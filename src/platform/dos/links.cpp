// Symbolic links in the host directories the drives map: a listing linked
// to where a web page or another program reads it.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/paths.h"

namespace platform::dos {

LinkEnd FollowLink(std::string_view dos_path, std::string& target_dos_path) {
  target_dos_path = std::string(dos_path);
  detail::Resolved name;
  if (detail::Resolve(dos_path, name) != kOk || !name.exists) return LinkEnd::NotALink;
  struct stat info{};
  if (lstat(name.host.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return LinkEnd::NotALink;
  char real[PATH_MAX];
  if (realpath(name.host.c_str(), real) == nullptr) return LinkEnd::Dangling;
  // The file it names must be one DOS services can reach: on a mapped
  // drive, every component an 8.3 name.
  std::string target = DosPathOfHost(real);
  if (target.empty()) return LinkEnd::OffTheDrives;
  target_dos_path = std::move(target);
  return LinkEnd::File;
}

}  // namespace platform::dos
