/*
 * Forks a child that takes one lock on a host file and keeps it for the life of the LockHolder.
 * The child sends back 0 or the errno as an int, which the constructor turns into held_ or error_.
 * It then blocks on the other pipe, so closing to_child_ in the destructor, or the death of the
 * parent, ends it.
 */
#include "support/lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {

constexpr off_t kLockBase = off_t{1} << 62;

// In the child: 0 when the lock is held, else the errno.
int TakeLock(const std::string& path, ForeignLock kind, int byte) {
  // A write lock through fcntl needs a descriptor open for writing; the other kinds manage with
  // read access.
  const bool writes = kind == ForeignLock::PosixWrite || kind == ForeignLock::OfdWrite;
  // The descriptor stays open on purpose, since closing it would drop the lock.
  const int fd = open(path.c_str(), writes ? O_RDWR : O_RDONLY);
  if (fd < 0) return errno;
  // The zeroed start and length mean the whole file, however far it grows, so those locks also
  // cover the mode bytes at kLockBase. Open-file-description locks further require l_pid to be 0.
  struct flock lock{};
  lock.l_whence = SEEK_SET;
  switch (kind) {
    case ForeignLock::FlockExclusive:
      // Like the F_SETLK calls below, this fails at once when another lock is in the way, so the
      // constructor is not left waiting.
      return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    case ForeignLock::PosixWrite:
      lock.l_type = F_WRLCK;
      return fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
    case ForeignLock::OfdWrite:
      lock.l_type = F_WRLCK;
      return fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
    case ForeignLock::OfdRead:
      lock.l_type = F_RDLCK;
      return fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
    case ForeignLock::ModeByte:
      lock.l_type = F_RDLCK;
      lock.l_start = kLockBase + byte;
      lock.l_len = 1;
      return fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
  }
  return EINVAL;
}

}  // namespace

const char* ForeignLockName(ForeignLock kind, int byte) {
  switch (kind) {
    case ForeignLock::PosixWrite: return "POSIX write lock";
    case ForeignLock::OfdWrite: return "OFD write lock";
    case ForeignLock::FlockExclusive: return "flock exclusive";
    case ForeignLock::OfdRead: return "OFD read lock";
    case ForeignLock::ModeByte:
      switch (byte) {
        case 0: return "mode byte: read, deny none";
        case 2: return "mode byte: read, deny write";
        case 8: return "mode byte: read/write, deny none";
        case 12: return "mode byte: read, compatibility";
        case 14: return "mode byte: read/write, compatibility";
        default: return "mode byte";
      }
  }
  return "?";
}

LockHolder::LockHolder(const std::string& host_path, ForeignLock kind, int byte) {
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) {
    error_ = "pipe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Nothing of the parent's: a description it inherited would keep the
    // parent's locks alive after the parent closed it.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != down[0] && fd != up[1]) close(fd);
    }
    const int error = TakeLock(host_path, kind, byte);
    if (write(up[1], &error, sizeof error) != sizeof error) _exit(1);
    // Holds until the parent closes its end (or dies).
    char c = 0;
    while (read(down[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(down[0]);
  close(up[1]);
  to_child_ = down[1];
  int error = -1;
  if (pid_ < 0 || read(up[0], &error, sizeof error) != sizeof error) {
    error_ = "the holder did not start";
  } else if (error != 0) {
    error_ = std::strerror(error);
  } else {
    held_ = true;
  }
  close(up[0]);
}

LockHolder::~LockHolder() {
  if (to_child_ >= 0) close(to_child_);
  // Once the child is reaped its descriptors are closed, so the lock is gone when the destructor
  // returns.
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support
