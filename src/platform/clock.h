#pragma once
// Today's date, from one place that tests can set.
#include <optional>

namespace platform {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

CalendarDate Today();
void SetTodayForTests(std::optional<CalendarDate> date);

}  // namespace platform
