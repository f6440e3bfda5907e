// Lines appended to a file of the own folder, rotated when it is full.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/own_folder.h"
#include "platform/own_folder/detail.h"
#include "platform/unique_fd.h"

namespace platform::own_folder {

namespace {

int OpenForAppend(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// The file at `path`, open as `fd`, has reached `rotate_at`: it becomes
// path.1. Under an exclusive lock of the file, and only while the name
// still leads to it, so that a second process that found it full too
// leaves the fresh file the first one started alone.
void Rotate(const std::string& path, int fd, uint64_t rotate_at) {
  if (::flock(fd, LOCK_EX) != 0) return;
  struct stat open_file {};
  struct stat named {};
  if (::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
      open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino &&
      static_cast<uint64_t>(open_file.st_size) >= rotate_at) {
    ::rename(path.c_str(), (path + ".1").c_str());
  }
  ::flock(fd, LOCK_UN);
}

}  // namespace

bool AppendLines(const std::string& folder, std::string_view name, const std::vector<std::string>& lines,
                 uint64_t rotate_at, std::string& problem) {
  if (Subfolder(folder, "", true, problem).empty()) return false;
  const std::string path = folder + "/" + std::string(name);
  Fd fd(OpenForAppend(path));
  if (fd.fd < 0) {
    problem = detail::Problem(path, errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = detail::Told(path) + " is not a plain file";
    return false;
  }
  if (rotate_at > 0 && static_cast<uint64_t>(info.st_size) >= rotate_at) {
    Rotate(path, fd.fd, rotate_at);
    fd.Reset(OpenForAppend(path));
    if (fd.fd < 0) {
      problem = detail::Problem(path, errno);
      return false;
    }
  }
  // A line cut short by a full disk ends here, so the next is whole.
  bool after_a_cut_line = false;
  if (::fstat(fd.fd, &info) == 0 && info.st_size > 0) {
    char last = '\n';
    after_a_cut_line = ::pread(fd.fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
  }
  for (const std::string& line : lines) {
    const std::string text = (after_a_cut_line ? "\n" : "") + line + "\n";
    after_a_cut_line = false;
    // One write: O_APPEND makes the seek to the end and the write one
    // step, so another process's line lands before or after this one.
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
