/*
 * Packs a time, read as local time, into 32 bits with the date in the high half, clamping years
 * outside 1980 to 2107.
 */
#include "platform/dos/packed_time.h"

namespace platform::dos::detail {

uint32_t PackDosTime(time_t when) {
  constexpr uint32_t kEarliest = (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  constexpr uint32_t kLatest = ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  struct tm local{};
  if (localtime_r(&when, &local) == nullptr) return kEarliest;
  const int year = local.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  // tm_mon counts from 0, hence the + 1: 2024-03-15 gives 44 << 9 | 3 << 5 | 15 = 586Fh.
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // A leap second (tm_sec 60) still fits the 5-bit field as 30.
  const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

}  // namespace platform::dos::detail
