/*
 * Chooses the host name for an extracted member and puts its bytes there. Both entry points open
 * the target directory once and work relative to that descriptor, with OutputName settling which
 * existing entry a name stands for. WriteOutput then refuses entries it may not replace, fills a
 * temporary file beside the target and renames it into place.
 */
#include "platform/archive/member_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/archive/member_names.h"
#include "platform/unique_fd.h"

namespace platform::detail {
namespace {

// The host name the output takes: an existing entry that matches without
// regard to case, the exact one first; else the name as given.
std::string OutputName(int dir_fd, std::string_view name) {
  std::string exact(name);
  struct stat st;
  if (fstatat(dir_fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  // A second descriptor is opened because closedir closes the one it was given, while dir_fd stays
  // the caller's.
  int scan_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) return exact;
  DIR* dir = fdopendir(scan_fd);
  if (dir == nullptr) {
    close(scan_fd);
    return exact;
  }
  std::string found;
  while (dirent* de = readdir(dir)) {
    // readdir promises no order, so the smallest name in byte order wins: for readme.txt,
    // README.TXT is taken before Readme.txt.
    if (EqualNoCase(de->d_name, name) && (found.empty() || found > de->d_name)) found = de->d_name;
  }
  closedir(dir);
  return found.empty() ? exact : found;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool OutputKept(const std::string& target_host_dir, std::string_view name, bool overwrite) {
  if (overwrite) return false;
  Fd dir(open(target_host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A directory that cannot be opened counts as kept, so the extracting callers stop before they
  // read the archive.
  if (dir.fd < 0) return true;
  struct stat st;
  return fstatat(dir.fd, OutputName(dir.fd, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool WriteOutput(const std::string& target_host_dir, std::string_view name, const std::string& data,
                 bool overwrite) {
  Fd dir(open(target_host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return false;
  std::string out_name = OutputName(dir.fd, name);
  struct stat st;
  if (fstatat(dir.fd, out_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // The write bit is tested here because a rename needs permission on the directory, not on the
    // file it replaces.
    if (!overwrite || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }

  static unsigned counter = 0;
  std::string temp_name;
  Fd out;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    // A leading dot keeps the half-written file out of DOS directory
    // searches (it is no 8.3 name).
    temp_name = "." + out_name + "." + std::to_string(getpid()) + "." + std::to_string(++counter);
    out.Reset(openat(dir.fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.fd < 0 && errno != EEXIST) return false;
  }
  if (out.fd < 0) return false;
  bool ok = WriteAll(out.fd, data);
  // close can report a write error that came late, so its result counts before the rename.
  if (close(out.Release()) != 0) ok = false;
  if (ok && renameat(dir.fd, temp_name.c_str(), dir.fd, out_name.c_str()) == 0) return true;
  unlinkat(dir.fd, temp_name.c_str(), 0);
  return false;
}

}  // namespace platform::detail
