#include "platform/dos/sharing.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <utility>

#include "platform/dos/dos.h"

namespace platform::dos::detail {
namespace {

// The lock bytes: 12 kinds of sharing opens (access x deny), 3 kinds of
// compatibility opens, and the "going" byte.
constexpr off_t kLockBase = off_t{1} << 62;
constexpr int kKinds = 15;
constexpr int kGoing = 15;
constexpr int kBytes = 16;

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
  std::array<int, kBytes> count{};  // this process's opens per kind
  int total = 0;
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

flock Range(short type, int first, int length) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + first;
  lock.l_len = length;
  return lock;
}

bool SetLock(int fd, short type, int byte) {
  flock lock = Range(type, byte, 1);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Does another open file description hold a lock on one of the bytes?
bool OthersHold(int fd, int first, int length) {
  flock lock = Range(F_WRLCK, first, length);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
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
  if (locks.count[kind] == 0 && !SetLock(locks.fd, F_RDLCK, kind)) {
    // No such locks on this file system: it takes no part in sharing.
    Release(it);
    return ShareResult::Joined;
  }
  ShareResult result = ShareResult::Joined;
  if (OthersHold(locks.fd, 0, kBytes)) {
    if (OthersHold(locks.fd, kGoing, 1)) {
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
  if (result != ShareResult::Joined) {
    if (locks.count[kind] == 0) SetLock(locks.fd, F_UNLCK, kind);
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
  if (!SetLock(fd, F_RDLCK, kGoing)) {
    if (!mark.own) close(fd);
    mark = RemovalMark{};
    return kOk;
  }
  mark.fd = fd;
  if (OthersHold(fd, 0, kKinds)) {
    EndGoing(mark);
    return kAccessDenied;
  }
  return kOk;
}

void EndGoing(RemovalMark& mark) {
  if (mark.fd >= 0) {
    if (mark.own) {
      SetLock(mark.fd, F_UNLCK, kGoing);
    } else {
      close(mark.fd);
    }
  }
  mark = RemovalMark{};
}

// Runs between fork and whatever the child does next (perhaps an exec):
// nothing here but what is safe there.
void ForgetInheritedSharing() { ++generation; }

}  // namespace platform::dos::detail
