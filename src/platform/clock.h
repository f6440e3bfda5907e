#pragma once
// Today's date, from one place that tests can set, and the time of day for
// records that carry one.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

CalendarDate Today();
void SetTodayForTests(std::optional<CalendarDate> date);

// Seconds since the epoch, now.
int64_t NowSeconds();
// ISO 8601 local time with its offset from UTC: 2026-12-22T10:15:04+01:00.
std::string IsoLocalTime(int64_t seconds);

}  // namespace platform
