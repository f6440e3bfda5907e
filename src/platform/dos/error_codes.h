#pragma once
// Host errors as the DOS codes callers know.
#include <cstdint>

namespace platform::dos::detail {

// `missing` is what ENOENT means at this place: file or path not found.
uint16_t FromErrno(int error, uint16_t missing);

}  // namespace platform::dos::detail
