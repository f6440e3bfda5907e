#pragma once
// Today's date, from one place that tests can set, and the local time
// stamp of log lines.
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

// The local time now in ISO 8601 with its offset from UTC:
// "2026-12-22T04:30:01+01:00".
std::string LocalTimeStamp();

}  // namespace platform
