#include "platform/dos/sharing.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/lock_bytes.h"

namespace platform::dos::detail {
namespace {

// The kinds of open: 12 of sharing opens (access x deny) and 3 of
// compatibility opens, each with its byte (lock_bytes.h).
constexpr int kKinds = kKindBytes;

constexpr uint8_t kRead = 1, kWrite = 2;

struct Kind {
  uint8_t access;  // kRead | kWrite
  uint8_t denies;  // kRead | kWrite
  bool compat;
};

// DOS access 0, 1, 2 as access bits.
uint8_t AccessBits(uint8_t access) { return access == 0 ? kRead : access == 1 ? kWrite : kRead | kWrite; }

int KindIndex(uint8_t access, uint8_t sharing) {
  if (sharing == 0) return 12 + access;
  static constexpr int kDenyIndex[5] = {0, 3, 2, 1, 0};  // deny all RW, write W, read R, none
  return access * 4 + kDenyIndex[sharing];
}

Kind KindOf(int index) {
  if (index >= 12) {
    // Compatibility opens share among themselves; towards sharing opens, a
    // read-only one denies writers and one that writes denies everybody.
    const uint8_t access = AccessBits(static_cast<uint8_t>(index - 12));
    return {access, access == kRead ? kWrite : static_cast<uint8_t>(kRead | kWrite), true};
  }
  return {AccessBits(static_cast<uint8_t>(index / 4)), static_cast<uint8_t>(index % 4), false};
}

bool Conflict(int a, int b) {
  const Kind x = KindOf(a), y = KindOf(b);
  if (x.compat && y.compat) return false;
  return (x.access & y.denies) != 0 || (y.access & x.denies) != 0;
}

struct FileLocks {
  int fd = -1;
  std::array<int, kKinds> count{};  // this process's opens per kind
  int total = 0;
  FlockResult flock = FlockResult::NotUsed;
};

// Bumped in a fork()ed child; the registry notices on its next use.
uint64_t generation = 1;

using Registry = std::map<std::pair<dev_t, ino_t>, FileLocks>;

Registry& Files() {
  static Registry files;
  static uint64_t files_generation = 1;
  if (files_generation != generation) {
    // Our copies of the parent's lock descriptions: closing them leaves the
    // parent's locks in place.
    for (auto& [key, locks] : files) close(locks.fd);
    files.clear();
    files_generation = generation;
  }
  return files;
}

bool SameFile(int fd, const struct stat& info) {
  struct stat now{};
  return fstat(fd, &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino;
}

// A description of the file to lock through: the open's own (duplicated)
// when it reads, since read locks need read access, else a reading open of
// its own. -1 when there is none: the file then takes no part in sharing.
int LockDescription(int fd, const struct stat& info, uint8_t access, const std::string& host) {
  if (access != 1) return fcntl(fd, F_DUPFD_CLOEXEC, 0);
  const int own = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (own >= 0 && !SameFile(own, info)) {
    close(own);
    return -1;
  }
  return own;
}

void Release(Registry::iterator it) {
  if (it->second.total == 0) {
    close(it->second.fd);
    Files().erase(it);
  }
}

}  // namespace

ShareResult JoinSharing(int fd, const struct stat& info, uint8_t access, uint8_t sharing,
                        const std::string& host, ShareHold& hold) {
  hold = ShareHold{};
  auto& files = Files();
  const auto key = std::make_pair(info.st_dev, info.st_ino);
  auto it = files.find(key);
  if (it == files.end()) {
    const int lock_fd = LockDescription(fd, info, access, host);
    if (lock_fd < 0) return ShareResult::Joined;
    it = files.emplace(key, FileLocks{}).first;
    it->second.fd = lock_fd;
  }
  FileLocks& locks = it->second;
  const int kind = KindIndex(access, sharing);
  const bool writes = access != 0;
  // Another program's exclusive flock, or its write lock over the whole
  // file (which keeps us from placing our byte), denies writing; reading
  // goes on beside it.
  if (locks.flock != FlockResult::Shared) locks.flock = TakeSharedFlock(locks.fd);
  bool denied_write = locks.flock == FlockResult::ExclusiveElsewhere;
  bool placed = locks.count[kind] > 0;
  if (!placed) {
    switch (SetLock(locks.fd, F_RDLCK, kind)) {
      case LockResult::Placed: placed = true; break;
      case LockResult::Conflict: denied_write = true; break;
      case LockResult::Unsupported:
        // No such locks on this file system: it takes no part in sharing.
        Release(it);
        return ShareResult::Joined;
    }
  }
  ShareResult result = ShareResult::Joined;
  if (denied_write && writes) {
    result = ShareResult::Refused;
  } else if (placed && OthersHold(locks.fd, 0, kSharingBytes)) {
    if (OthersHold(locks.fd, kGoingByte, 1)) {
      result = ShareResult::FileGoing;
    } else {
      for (int other = 0; other < kKinds && result == ShareResult::Joined; ++other) {
        if (Conflict(kind, other) && OthersHold(locks.fd, other, 1)) result = ShareResult::Refused;
      }
    }
  }
  // A remover that finished between our open and our lock saw nothing of
  // us: the name then no longer leads to the file we opened.
  struct stat now{};
  if (result == ShareResult::Joined &&
      (stat(host.c_str(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)) {
    result = ShareResult::FileGoing;
  }
  if (result != ShareResult::Joined || !placed) {
    // A reader beside another program's whole-file write lock holds no
    // byte: there is none it could place.
    if (placed && locks.count[kind] == 0) SetLock(locks.fd, F_UNLCK, kind);
    Release(it);
    return result;
  }
  ++locks.count[kind];
  ++locks.total;
  hold = {info.st_dev, info.st_ino, kind, generation};
  return ShareResult::Joined;
}

void LeaveSharing(ShareHold& hold) {
  if (hold.kind < 0 || hold.generation != generation) {
    hold = ShareHold{};
    return;
  }
  auto& files = Files();
  auto it = files.find({hold.dev, hold.ino});
  if (it != files.end()) {
    FileLocks& locks = it->second;
    if (--locks.count[hold.kind] == 0) SetLock(locks.fd, F_UNLCK, hold.kind);
    --locks.total;
    Release(it);
  }
  hold = ShareHold{};
}

uint16_t MarkGoing(const std::string& host, const struct stat& info, RemovalMark& mark) {
  mark = RemovalMark{};
  auto& files = Files();
  auto it = files.find({info.st_dev, info.st_ino});
  int fd = -1;
  if (it != files.end()) {
    fd = it->second.fd;
    mark.own = true;
  } else {
    fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return kOk;  // we cannot read it; nor can we see who holds it
    if (!SameFile(fd, info)) {
      close(fd);
      return kOk;
    }
  }
  auto give_up = [&](uint16_t code) {
    if (!mark.own) close(fd);
    mark = RemovalMark{};
    return code;
  };
  switch (SetLock(fd, F_RDLCK, kGoingByte)) {
    case LockResult::Placed: break;
    // Another program's write lock over the whole file: it is writing.
    case LockResult::Conflict: return give_up(kAccessDenied);
    case LockResult::Unsupported: return give_up(kOk);
  }
  mark.fd = fd;
  // So is one that holds an exclusive flock. A description of our own
  // keeps the shared flock it takes; a borrowed one lets go at the end.
  FlockResult flock = mark.own ? it->second.flock : FlockResult::NotUsed;
  if (flock != FlockResult::Shared) flock = TakeSharedFlock(fd);
  if (mark.own) it->second.flock = flock;
  if (flock == FlockResult::ExclusiveElsewhere || OthersHold(fd, 0, kKinds)) {
    EndGoing(mark);
    return kAccessDenied;
  }
  return kOk;
}

void EndGoing(RemovalMark& mark) {
  if (mark.fd >= 0) {
    if (mark.own) {
      SetLock(mark.fd, F_UNLCK, kGoingByte);
    } else {
      close(mark.fd);
    }
  }
  mark = RemovalMark{};
}

// Runs between fork and whatever the child does next (perhaps an exec):
// nothing here but what is safe there.
void ForgetInheritedSharing() { ++generation; }

uint64_t ForkGeneration() { return generation; }

namespace {
void AfterForkInChild() { ForgetInheritedSharing(); }
}  // namespace

void WatchForks() {
  static const bool registered = pthread_atfork(nullptr, nullptr, &AfterForkInChild) == 0;
  (void)registered;
}

}  // namespace platform::dos::detail
