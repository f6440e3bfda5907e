/*
 * Reads and appends to host files through plain descriptors, each call opening the file anew and
 * keeping nothing between calls. Every function clears the problem text first and fills it only on
 * failure. The two readers insist on a regular file, while appending shares one way of opening
 * with its advance check, so both meet the same open errors.
 */
#include "platform/host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace platform::host_files {

namespace {

int OpenForAppend(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace

std::optional<std::string> ReadWhole(const std::string& path, size_t limit, std::string& problem) {
  problem.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.fd, &info) != 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  // Checked on the open descriptor, so the answer is about the very file that is read, even if the
  // path is renamed meanwhile.
  if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
    return std::nullopt;
  }
  std::string text;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    // Counted from the bytes really read, not from the size in info, so a file that grows during
    // the read is still bounded. Exactly limit bytes pass.
    if (text.size() + static_cast<size_t>(n) > limit) {
      problem = "larger than " + std::to_string(limit) + " bytes";
      return std::nullopt;
    }
    text.append(chunk, static_cast<size_t>(n));
  }
  return text;
}

bool ReadInPieces(const std::string& path, const std::function<void(std::string_view)>& take,
                  std::string& problem) {
  problem.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "not a regular file";
    return false;
  }
  std::string piece(256 * 1024, '\0');
  for (;;) {
    const ssize_t n = ::read(fd.fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    // The view points into a buffer that the next read overwrites, so take must copy what it wants
    // to keep. Pieces already handed over are not taken back when a later read fails.
    take(std::string_view(piece.data(), static_cast<size_t>(n)));
  }
}

bool AppendBytes(const std::string& path, std::string_view bytes, std::string& problem) {
  problem.clear();
  Fd fd(OpenForAppend(path));
  if (fd.fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  // One write: O_APPEND makes the seek to the end and the write one step,
  // so another process's line lands before or after this one, never inside.
  ssize_t n = 0;
  do {
    n = ::write(fd.fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    problem = std::strerror(errno);
    return false;
  }
  // The rest is not written with a second call, since another process's line could land in
  // between. The part already appended stays in the file.
  if (static_cast<size_t>(n) != bytes.size()) {
    problem = "the disk is full";
    return false;
  }
  return true;
}

bool CanAppend(const std::string& path, std::string& problem) {
  problem.clear();
  Fd fd(OpenForAppend(path));
  if (fd.fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Pipes and character devices, such as a terminal or /dev/null, are accepted besides regular
  // files.
  if (::fstat(fd.fd, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) &&
      !S_ISCHR(info.st_mode)) {
    problem = "not a regular file";
    return false;
  }
  return true;
}

}  // namespace platform::host_files
