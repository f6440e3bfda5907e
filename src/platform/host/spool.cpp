#include "platform/host/spool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr size_t kReadPiece = 64 * 1024;

// An unnamed file in the temporary directory: nothing is left behind, on
// any way out.
int OpenUnnamedFile() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = dir + "/rozodedu-spool.XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

bool WriteAll(int fd, const char* data, size_t size, std::string& problem) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = n < 0 ? std::strerror(errno) : "the disk is full";
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool SpoolWrite(Spool& spool, std::string_view bytes) {
  if (!spool.problem.empty()) return false;
  // Once the file is in use, what comes goes straight to it.
  if (spool.in_file == 0) {
    // Room for all of the memory part at once: pages are only taken as
    // they are written, and the text never grows past it by doubling.
    if (spool.memory.capacity() < kSpoolMemory + bytes.size()) spool.memory.reserve(kSpoolMemory + bytes.size());
    spool.memory.append(bytes);
    if (spool.memory.size() < kSpoolMemory) return true;
    bytes = spool.memory;
  }
  if (spool.file.fd < 0) {
    spool.file.Reset(OpenUnnamedFile());
    if (spool.file.fd < 0) {
      spool.problem = std::string("no temporary file: ") + std::strerror(errno);
      return false;
    }
  }
  if (!WriteAll(spool.file.fd, bytes.data(), bytes.size(), spool.problem)) return false;
  spool.in_file += bytes.size();
  spool.memory.clear();
  return true;
}

bool SpoolDrain(Spool& spool, const std::function<void(std::string_view)>& piece) {
  bool whole = spool.problem.empty();
  if (whole && spool.in_file > 0) {
    std::vector<char> buffer(kReadPiece);
    uint64_t left = spool.in_file;
    if (::lseek(spool.file.fd, 0, SEEK_SET) != 0) whole = false;
    while (whole && left > 0) {
      const ssize_t n = ::read(spool.file.fd, buffer.data(), std::min<uint64_t>(buffer.size(), left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) whole = false;
      if (n <= 0) break;
      piece(std::string_view(buffer.data(), static_cast<size_t>(n)));
      left -= static_cast<uint64_t>(n);
    }
  }
  if (whole && !spool.memory.empty()) piece(spool.memory);
  SpoolClear(spool);
  return whole;
}

void SpoolClear(Spool& spool) {
  spool.memory.clear();
  // The next round writes over this one from the start, in pages the file
  // has already; one whose start cannot be found again is let go.
  if (spool.in_file > 0 && ::lseek(spool.file.fd, 0, SEEK_SET) != 0) spool.file.Reset();
  spool.in_file = 0;
  spool.problem.clear();
}

}  // namespace platform
