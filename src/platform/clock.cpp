#include "platform/clock.h"

#include <ctime>

namespace platform {

namespace {
std::optional<CalendarDate> fixed_today;
}  // namespace

CalendarDate Today() {
  if (fixed_today) return *fixed_today;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return CalendarDate{};
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetTodayForTests(std::optional<CalendarDate> date) { fixed_today = date; }

}  // namespace platform
