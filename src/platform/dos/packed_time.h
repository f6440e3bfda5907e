#pragma once
// Host time stamps as the packed DOS date and time of directory entries.
#include <cstdint>
#include <ctime>

namespace platform::dos::detail {

// Date in the high 16 bits, time (2-second steps) in the low 16, local
// time; clamped to the range DOS can hold (1980-01-01 to 2107-12-31).
uint32_t PackDosTime(time_t when);

}  // namespace platform::dos::detail
