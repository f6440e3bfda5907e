#pragma once
// The handle table behind the DOS handles, for the services of other files
// of the layer.
#include <sys/stat.h>

#include <cstdint>

namespace platform::dos::detail {

// Read-only in the DOS sense: no owner write bit, whoever we run as.
inline bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

void CloseAllHandles();
// The record-file mode and the DOS version back to their start values.
void ResetFileSettings();

}  // namespace platform::dos::detail
