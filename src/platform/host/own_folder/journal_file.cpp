// Lines appended to a file of the own folder, rotated when it is full.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/own_folder.h"
#include "platform/host/own_folder/detail.h"
#include "platform/unique_fd.h"

namespace platform::own_folder {

namespace {

// Open for appending, under an exclusive lock of the file that writers of
// the program take in turn: the rotation and the test for a cut line see
// no line of another copy half written. Readers take no lock.
int OpenLocked(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.fd < 0) return -1;
  while (::flock(fd.fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd.Release();
}

// Whether the name still leads to the open file: another copy may have
// rotated it while this one waited for the lock.
bool StillNamed(const std::string& path, int fd, struct stat& info) {
  struct stat named {};
  return ::fstat(fd, &info) == 0 && ::stat(path.c_str(), &named) == 0 && info.st_dev == named.st_dev &&
         info.st_ino == named.st_ino;
}

}  // namespace

bool AppendLines(const std::string& folder, std::string_view name, const std::vector<std::string>& lines,
                 uint64_t rotate_at, std::string& problem) {
  if (Subfolder(folder, "", true, problem).empty()) return false;
  const std::string path = folder + "/" + std::string(name);
  Fd fd;
  struct stat info {};
  for (int tries = 0; tries < 8; ++tries) {
    fd.Reset(OpenLocked(path));
    if (fd.fd < 0) {
      problem = detail::Problem(path, errno);
      return false;
    }
    if (!StillNamed(path, fd.fd, info)) continue;
    if (!S_ISREG(info.st_mode)) {
      problem = detail::Told(path) + " is not a plain file";
      return false;
    }
    if (rotate_at == 0 || static_cast<uint64_t>(info.st_size) < rotate_at) break;
    ::rename(path.c_str(), (path + ".1").c_str());  // the one before goes
  }
  if (!StillNamed(path, fd.fd, info)) {
    problem = detail::Told(path) + " keeps changing under us";
    return false;
  }
  // A line a full disk cut short ends here, so that the next is whole.
  bool after_a_cut_line = false;
  if (info.st_size > 0) {
    char last = '\n';
    after_a_cut_line = ::pread(fd.fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
  }
  for (const std::string& line : lines) {
    const std::string text = (after_a_cut_line ? "\n" : "") + line + "\n";
    after_a_cut_line = false;
    // One write: O_APPEND makes the seek to the end and the write one
    // step, so a line of another program lands before or after this one.
    ssize_t n = 0;
    do {
      n = ::write(fd.fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0 || static_cast<size_t>(n) != text.size()) {
      problem = detail::Problem(path, n < 0 ? errno : ENOSPC);
      return false;
    }
  }
  return true;
}

}  // namespace platform::own_folder
