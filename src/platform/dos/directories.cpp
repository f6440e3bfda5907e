/*
 * Drive selection, current directories, directory creation and free space, all working on the
 * shared drive table. Paths go through detail::Resolve, which gives the host path, the drive and
 * the DOS components; numbers where 0 means the current drive go through DriveOfNumber.
 * SelectDrive and ChangeDir update the table before they call SyncHostDirectory, because it reads
 * the table to find where to go.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>

#include "platform/dos/dos.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/error_codes.h"
#include "platform/dos/name_cache.h"
#include "platform/dos/paths.h"

namespace platform::dos {
namespace {

// 0 = the current drive, 1 = A; kDriveCount when not mapped.
uint8_t DriveOfNumber(uint8_t drive) {
  // 3 gives index 2 (C:); 27 gives 26, which IsMapped turns down.
  const uint8_t index = drive == 0 ? CurrentDrive() : static_cast<uint8_t>(drive - 1);
  return detail::IsMapped(index) ? index : detail::kDriveCount;
}

bool HasDriveLetter(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

void SelectDrive(uint8_t drive) {
  if (!detail::IsMapped(drive)) return;
  detail::Drives().current = drive;
  detail::SyncHostDirectory();
}

uint16_t GetCurrentDir(uint8_t drive, std::string& dir) {
  dir.clear();
  const uint8_t index = DriveOfNumber(drive);
  if (index == detail::kDriveCount) return kInvalidDrive;
  for (const std::string& component : detail::Drives().drives[index].cwd) {
    if (!dir.empty()) dir += '\\';
    dir += component;
  }
  return kOk;
}

uint16_t ChangeDir(std::string_view path) {
  if (path.empty()) return kPathNotFound;
  detail::Resolved target;
  if (uint16_t error = detail::Resolve(path, target); error != kOk) return error;
  if (!target.exists || !S_ISDIR(target.info.st_mode)) return kPathNotFound;
  detail::DriveTable& table = detail::Drives();
  // Reached only after both checks, so a failed change leaves the old directory in place.
  table.drives[target.drive].cwd = target.components;
  if (HasDriveLetter(path)) table.current = target.drive;
  detail::SyncHostDirectory();
  return kOk;
}

uint16_t MakeDir(std::string_view path) {
  detail::Resolved target;
  if (uint16_t error = detail::Resolve(path, target); error != kOk) return error;
  if (target.exists || target.is_root) return kAccessDenied;
  const detail::OwnChange change = detail::BeginOwnChange(target.dir);
  const int made = mkdir(target.host.c_str(), 0777);
  // Kept at once, since EndOwnChange may overwrite errno.
  const int error = errno;
  detail::EndOwnChange(change, made == 0, {}, target.name);
  // If another process makes the name first, EEXIST becomes kAccessDenied, the same answer as the
  // check above.
  if (made != 0) return detail::FromErrno(error, kPathNotFound);
  return kOk;
}

int32_t DiskFree(uint8_t drive) {
  const uint8_t index = DriveOfNumber(drive);
  if (index == detail::kDriveCount) return -1;
  struct statvfs info{};
  if (statvfs(detail::Drives().drives[index].root.c_str(), &info) != 0) return -1;
  // Multiplied in 64 bits: 1,000,000 blocks of 4096 bytes are 4,096,000,000, which is then clamped
  // to 2,147,483,647.
  const unsigned long long bytes =
      static_cast<unsigned long long>(info.f_bavail) * static_cast<unsigned long long>(info.f_frsize);
  return bytes > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes);
}

}  // namespace platform::dos
