#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/error_codes.h"
#include "platform/dos/faults.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/name_cache.h"
#include "platform/dos/paths.h"
#include "platform/dos/sharing.h"

namespace platform::dos {
namespace {

constexpr uint16_t kFirstHandle = 5;
constexpr size_t kHandleSlots = 15;  // handles 5..19: DOS's default table of 20
constexpr uint8_t kDefaultMajorVersion = 6;

struct OpenEntry {
  int fd = -1;
  uint8_t access = 0;  // 0 read, 1 write, 2 read/write
  detail::ShareHold hold;
};

// How long an open waits for another process's delete or rename of the same
// file to finish before it gives up with a sharing violation.
constexpr int kGoingRetries = 200;
void PauseForOthers() { std::this_thread::sleep_for(std::chrono::microseconds(500)); }
// Two conflicting opens at the same instant can each see the other and
// both back off; one more look each, at different moments, lets one win.
constexpr int kRefusedRetries = 2;
void PauseAfterRefusal() { std::this_thread::sleep_for(std::chrono::microseconds(300 + 400 * (getpid() % 4))); }

struct FileTable {
  std::array<OpenEntry, kHandleSlots> slots;
  uint8_t record_mode = kReadWriteCompat;
  uint8_t major_version = kDefaultMajorVersion;
};

FileTable& Table() {
  static FileTable table;
  return table;
}

OpenEntry* Entry(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + kHandleSlots) return nullptr;
  OpenEntry& entry = Table().slots[handle - kFirstHandle];
  return entry.fd >= 0 ? &entry : nullptr;
}

int FreeSlot() {
  auto& slots = Table().slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].fd < 0) return static_cast<int>(i);
  }
  return -1;
}

// Opens a host file that must stay a regular file; O_NONBLOCK keeps a FIFO
// put in its place from hanging the open, and is dropped after the check.
int OpenRegular(const std::string& host, int flags, uint16_t& error, struct stat& info) {
  const int fd = open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = detail::FromErrno(errno, kFileNotFound);
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    error = kAccessDenied;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  error = kOk;
  return fd;
}

// Closes the host file and lets go of its place among the file's openers.
int Release(OpenEntry& entry) {
  detail::LeaveSharing(entry.hold);
  const int result = close(entry.fd);
  entry = OpenEntry{};
  return result;
}

// Not a DOS code: another process is deleting or renaming the file, so the
// open looks the name up again.
constexpr uint16_t kBusy = 0xFFFF;

// Takes the open's place among the file's openers and in the handle table;
// kOk, kSharingViolation or kBusy (the host file is closed then).
uint16_t Register(int fd, const struct stat& info, uint8_t access, uint8_t sharing,
                  const std::string& host, int slot, uint16_t& handle) {
  OpenEntry& entry = Table().slots[static_cast<size_t>(slot)];
  switch (detail::JoinSharing(fd, info, access, sharing, host, entry.hold)) {
    case detail::ShareResult::Joined: break;
    case detail::ShareResult::Refused: close(fd); return kSharingViolation;
    case detail::ShareResult::FileGoing: close(fd); return kBusy;
  }
  entry.fd = fd;
  entry.access = access;
  handle = static_cast<uint16_t>(kFirstHandle + slot);
  return kOk;
}

// Create over an existing file: it keeps its host name and is emptied, but
// only once the sharing rules let us have it.
uint16_t CreateOverExisting(const detail::Resolved& target, int slot, uint16_t& handle) {
  if (!S_ISREG(target.info.st_mode) || detail::IsReadOnly(target.info)) return kAccessDenied;
  uint16_t error = kOk;
  struct stat info{};
  const int fd = OpenRegular(target.host, O_RDWR, error, info);
  if (fd < 0) return error;
  if (detail::IsReadOnly(info)) {
    close(fd);
    return kAccessDenied;
  }
  if (error = Register(fd, info, 2, 0, target.host, slot, handle); error != kOk) return error;
  if (ftruncate(fd, 0) != 0) {
    error = detail::FromErrno(errno, kFileNotFound);
    Release(*Entry(handle));
    handle = kNoHandle;
    return error;
  }
  return kOk;
}

// After an open that did not go through: waits and says whether to look the
// name up again (the file may be gone or renamed, or the other side backed
// off).
bool LookAgain(uint16_t error, int& refusals) {
  if (error == kSharingViolation && refusals < kRefusedRetries) {
    ++refusals;
    PauseAfterRefusal();
    return true;
  }
  if (error == kBusy) {
    PauseForOthers();
    return true;
  }
  return false;
}

// DOS create (3Ch), or with `must_be_new` create new (5Bh).
uint16_t Create(std::string_view path, uint8_t attributes, bool must_be_new, uint16_t& handle) {
  handle = kNoHandle;
  if (uint16_t fault = detail::TakeFault(FaultOp::Create); fault != kOk) return fault;
  detail::WatchForks();
  const int slot = FreeSlot();
  // Another process may create the name between our look and our create:
  // then it is an existing file, looked up once more; one deleting or
  // renaming it makes us wait and look again.
  int refusals = 0;
  for (int attempt = 0; attempt <= kGoingRetries; ++attempt) {
    detail::Resolved target;
    if (uint16_t error = detail::Resolve(path, target); error != kOk) return error;
    if (target.is_root) return kAccessDenied;
    if (slot < 0) return kTooManyOpenFiles;
    uint16_t error = kOk;
    if (target.exists && must_be_new) return kFileExists;
    if (target.exists) {
      error = CreateOverExisting(target, slot, handle);
    } else {
      const mode_t mode = (attributes & kAttrReadOnly) != 0 ? 0444 : 0666;
      const detail::OwnChange change = detail::BeginOwnChange(target.dir);
      const int fd = open(target.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
      detail::EndOwnChange(change, fd >= 0, {}, target.name);
      if (fd < 0) {
        if (errno != EEXIST) return detail::FromErrno(errno, kPathNotFound);
        if (must_be_new) return kFileExists;
        continue;
      }
      struct stat info{};
      fstat(fd, &info);
      error = Register(fd, info, 2, 0, target.host, slot, handle);
    }
    if (!LookAgain(error, refusals)) return error;
  }
  return kSharingViolation;
}

}  // namespace

uint16_t OpenFile(std::string_view path, uint8_t mode, uint16_t& handle) {
  handle = kNoHandle;
  if (uint16_t fault = detail::TakeFault(FaultOp::Open); fault != kOk) return fault;
  detail::WatchForks();
  const uint8_t access = mode & 0x07;
  const uint8_t sharing = (mode >> 4) & 0x07;
  if (access > 2 || sharing > 4) return kInvalidAccess;
  int refusals = 0;
  for (int attempt = 0;; ++attempt) {
    detail::Resolved target;
    if (uint16_t error = detail::Resolve(path, target); error != kOk) return error;
    if (!target.exists) return kFileNotFound;
    if (!S_ISREG(target.info.st_mode)) return S_ISLNK(target.info.st_mode) ? kFileNotFound : kAccessDenied;
    if (access != 0 && detail::IsReadOnly(target.info)) return kAccessDenied;
    const int slot = FreeSlot();
    if (slot < 0) return kTooManyOpenFiles;
    const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    uint16_t error = kOk;
    struct stat info{};
    const int fd = OpenRegular(target.host, flags, error, info);
    if (fd < 0) return error;
    if (access != 0 && detail::IsReadOnly(info)) {
      close(fd);
      return kAccessDenied;
    }
    error = Register(fd, info, access, sharing, target.host, slot, handle);
    if (!LookAgain(error, refusals)) return error;
    if (attempt == kGoingRetries) return kSharingViolation;
  }
}

uint16_t CreateFile(std::string_view path, uint8_t attributes, uint16_t& handle) {
  return Create(path, attributes, false, handle);
}

uint16_t CreateNewFile(std::string_view path, uint8_t attributes, uint16_t& handle) {
  return Create(path, attributes, true, handle);
}

uint16_t IdentifyHandle(uint16_t handle, FileIdentity& identity) {
  identity = FileIdentity{};
  OpenEntry* entry = Entry(handle);
  if (entry == nullptr) return kInvalidHandle;
  struct stat info{};
  if (fstat(entry->fd, &info) != 0) return kAccessDenied;
  identity = detail::IdentityOf(info);
  return kOk;
}

uint16_t ReadFile(uint16_t handle, void* buffer, uint32_t count, uint32_t& read_count) {
  read_count = 0;
  if (uint16_t fault = detail::TakeFault(FaultOp::Read); fault != kOk) return fault;
  OpenEntry* entry = Entry(handle);
  if (entry == nullptr) return kInvalidHandle;
  if (entry->access == 1) return kAccessDenied;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (read_count < count) {
    const ssize_t got = read(entry->fd, bytes + read_count, count - read_count);
    if (got < 0) {
      if (errno == EINTR) continue;
      return kReadFault;
    }
    if (got == 0) break;
    read_count += static_cast<uint32_t>(got);
  }
  return kOk;
}

uint16_t WriteFile(uint16_t handle, const void* buffer, uint32_t count, uint32_t& written) {
  written = 0;
  if (uint16_t fault = detail::TakeFault(FaultOp::Write); fault != kOk) return fault;
  OpenEntry* entry = Entry(handle);
  if (entry == nullptr) return kInvalidHandle;
  if (entry->access == 0) return kAccessDenied;
  if (count == 0) {
    // DOS sets the file's end here: a write of nothing truncates.
    const off_t here = lseek(entry->fd, 0, SEEK_CUR);
    if (here < 0 || ftruncate(entry->fd, here) != 0) return kAccessDenied;
    return kOk;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (written < count) {
    const ssize_t put = write(entry->fd, bytes + written, count - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      // A full disk or a file at its size limit: DOS reports the shorter
      // count and no error; the caller compares.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return kOk;
      return written > 0 ? kOk : kWriteFault;
    }
    written += static_cast<uint32_t>(put);
  }
  return kOk;
}

uint16_t SeekFile(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position) {
  position = 0;
  OpenEntry* entry = Entry(handle);
  if (entry == nullptr) return kInvalidHandle;
  int whence = SEEK_SET;
  switch (origin) {
    case kSeekFromStart: whence = SEEK_SET; break;
    case kSeekFromCurrent: whence = SEEK_CUR; break;
    case kSeekFromEnd: whence = SEEK_END; break;
    default: return kInvalidFunction;
  }
  const off_t result = lseek(entry->fd, offset, whence);
  if (result < 0) return kInvalidFunction;  // before the start of the file
  position = result > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(result);
  return kOk;
}

uint16_t CloseFile(uint16_t handle) {
  // A failing close (a fault) still lets go of the handle, as a close that
  // could not write its last data would.
  const uint16_t fault = detail::TakeFault(FaultOp::Close);
  OpenEntry* entry = Entry(handle);
  if (entry == nullptr) return fault != kOk ? fault : kInvalidHandle;
  const int result = Release(*entry);
  const int error = errno;
  if (fault != kOk) return fault;
  return result == 0 || error == EINTR ? kOk : kWriteFault;
}

uint16_t CommitFile(uint16_t handle) {
  if (uint16_t fault = detail::TakeFault(FaultOp::Commit); fault != kOk) return fault;
  OpenEntry* entry = Entry(handle);
  if (entry == nullptr) return kInvalidHandle;
  if (fdatasync(entry->fd) != 0) return errno == EINVAL ? kOk : kWriteFault;
  return kOk;
}


uint8_t MajorVersion() { return Table().major_version; }
void SetMajorVersion(uint8_t major) { Table().major_version = major; }
uint8_t RecordFileMode() { return Table().record_mode; }
void SetRecordFileMode(uint8_t mode) { Table().record_mode = mode; }

namespace detail {

void CloseAllHandles() {
  for (OpenEntry& entry : Table().slots) {
    if (entry.fd >= 0) Release(entry);
  }
}

void ResetFileSettings() {
  Table().record_mode = kReadWriteCompat;
  Table().major_version = kDefaultMajorVersion;
}

}  // namespace detail
}  // namespace platform::dos
