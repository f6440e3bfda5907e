#pragma once
// A host file descriptor closed on every way out.
#include <unistd.h>

namespace platform {

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Reset(int f = -1) {
    if (fd >= 0) close(fd);
    fd = f;
  }
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

}  // namespace platform
