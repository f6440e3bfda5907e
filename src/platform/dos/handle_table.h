#pragma once
// The handle table behind the DOS handles, for the services of other files
// of the layer.
#include <sys/stat.h>

#include <cstdint>

#include "platform/dos/dos.h"

namespace platform::dos::detail {

// Read-only in the DOS sense: no owner write bit, whoever we run as.
inline bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

inline FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modified_ns = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  identity.changed_ns = int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
  return identity;
}

void CloseAllHandles();
void ReleaseAllHolds();
// The record-file mode and the DOS version back to their start values.
void ResetFileSettings();

}  // namespace platform::dos::detail
