#pragma once
// Another program's lock on a host file, held by a process of its own
// (fork()ed): POSIX locks never conflict within one process, so a lock
// this process took itself would prove nothing. The lock is held from the
// constructor, once Held() says so, until the holder is destroyed.
#include <sys/types.h>

#include <string>

namespace testing_support {

enum class ForeignLock {
  PosixWrite,      // fcntl F_SETLK, F_WRLCK over the whole file
  OfdWrite,        // fcntl F_OFD_SETLK, F_WRLCK over the whole file
  FlockExclusive,  // flock LOCK_EX
  OfdRead,         // fcntl F_OFD_SETLK, F_RDLCK over the whole file
  ModeByte,        // an open-file-description read lock on one of the
                   // program's own lock bytes (2^62 + byte): a board node
                   // that opened the file in that kind of sharing mode
};

const char* ForeignLockName(ForeignLock kind, int byte = 0);

class LockHolder {
 public:
  LockHolder(const std::string& host_path, ForeignLock kind, int byte = 0);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // The holder has its lock (false: it could not take it; see error()).
  bool Held() const { return held_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  bool held_ = false;
  std::string error_;
};

}  // namespace testing_support
