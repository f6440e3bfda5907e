// Holds and identities of files (dos.h). A hold is a write lock on the
// file's hold byte (lock_bytes.h) through a read/write description of its
// own, which this process keeps per file while any of its holds lasts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/error_codes.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/lock_bytes.h"
#include "platform/dos/paths.h"
#include "platform/dos/sharing.h"

namespace platform::dos {
namespace {

using Clock = std::chrono::steady_clock;

struct HeldFile {
  int fd = -1;
  int count = 0;
};

using HoldRegistry = std::map<std::pair<uint64_t, uint64_t>, HeldFile>;

HoldRegistry& Holds() {
  static HoldRegistry holds;
  static uint64_t holds_generation = detail::ForkGeneration();
  if (holds_generation != detail::ForkGeneration()) {
    // A forked child's copies of the parent's descriptions: closing them
    // leaves the parent's locks in place.
    for (auto& [key, held] : holds) close(held.fd);
    holds.clear();
    holds_generation = detail::ForkGeneration();
  }
  return holds;
}

// Another holder's hold is short; look again soon, at moments that differ
// between processes.
void PauseForHolder() { std::this_thread::sleep_for(std::chrono::microseconds(500 + 250 * (getpid() % 4))); }

bool NameLeadsTo(const std::string& host, const struct stat& info) {
  struct stat now{};
  return stat(host.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino;
}

// The file the path names, which must be an ordinary writable file.
uint16_t HoldTarget(std::string_view path, detail::Resolved& target) {
  if (uint16_t error = detail::Resolve(path, target); error != kOk) return error;
  if (!target.exists || S_ISLNK(target.info.st_mode)) return kFileNotFound;
  if (!S_ISREG(target.info.st_mode) || detail::IsReadOnly(target.info)) return kAccessDenied;
  return kOk;
}

}  // namespace

uint16_t IdentifyFile(std::string_view path, FileIdentity& identity) {
  identity = FileIdentity{};
  detail::Resolved target;
  if (uint16_t error = detail::Resolve(path, target); error != kOk) return error;
  if (!target.exists) return kFileNotFound;
  identity = detail::IdentityOf(target.info);
  return kOk;
}

uint16_t HoldFile(std::string_view path, uint32_t wait_ms, FileHold& hold) {
  ReleaseHold(hold);
  detail::WatchForks();
  const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    detail::Resolved target;
    if (uint16_t error = HoldTarget(path, target); error != kOk) return error;
    const auto key = std::make_pair(uint64_t{target.info.st_dev}, uint64_t{target.info.st_ino});
    auto& holds = Holds();
    if (auto it = holds.find(key); it != holds.end()) {
      ++it->second.count;
      hold = {key.first, key.second, detail::ForkGeneration()};
      return kOk;
    }
    const int fd = open(target.host.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return detail::FromErrno(errno, kFileNotFound);
    struct stat info{};
    if (fstat(fd, &info) != 0 || info.st_dev != target.info.st_dev || info.st_ino != target.info.st_ino) {
      close(fd);
      continue;  // renamed over between the look and the open
    }
    bool looked_again = false;
    for (;;) {
      const detail::LockResult locked = detail::SetLock(fd, F_WRLCK, detail::kHoldByte);
      if (locked == detail::LockResult::Conflict) {
        if (Clock::now() >= deadline) {
          close(fd);
          return kSharingViolation;
        }
        PauseForHolder();
        continue;
      }
      // The holder before us may have replaced the file: the hold must be
      // on the one the name leads to now.
      if (locked == detail::LockResult::Placed && !NameLeadsTo(target.host, info)) {
        detail::SetLock(fd, F_UNLCK, detail::kHoldByte);
        close(fd);
        looked_again = true;
        break;
      }
      // Without such locks on the file system there is nothing to wait for.
      holds[key] = HeldFile{fd, 1};
      hold = {key.first, key.second, detail::ForkGeneration()};
      return kOk;
    }
    if (looked_again && Clock::now() >= deadline) return kSharingViolation;
  }
}

uint16_t IdentifyHeldFile(const FileHold& hold, FileIdentity& identity) {
  identity = FileIdentity{};
  if (hold.generation != detail::ForkGeneration()) return kInvalidHandle;
  auto& holds = Holds();
  auto it = holds.find({hold.device, hold.inode});
  if (it == holds.end()) return kInvalidHandle;
  struct stat info{};
  if (fstat(it->second.fd, &info) != 0) return kAccessDenied;
  identity = detail::IdentityOf(info);
  return kOk;
}

void ReleaseHold(FileHold& hold) {
  if (hold.generation != 0 && hold.generation == detail::ForkGeneration()) {
    auto& holds = Holds();
    auto it = holds.find({hold.device, hold.inode});
    if (it != holds.end() && --it->second.count == 0) {
      detail::SetLock(it->second.fd, F_UNLCK, detail::kHoldByte);
      close(it->second.fd);
      holds.erase(it);
    }
  }
  hold = FileHold{};
}

namespace detail {

void ReleaseAllHolds() {
  auto& holds = Holds();
  for (auto& [key, held] : holds) {
    SetLock(held.fd, F_UNLCK, kHoldByte);
    close(held.fd);
  }
  holds.clear();
}

}  // namespace detail
}  // namespace platform::dos
