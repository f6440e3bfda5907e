/*
 * Gives the local date and a local time stamp. A date set for tests replaces the clock in Today
 * alone, until it is set back to nullopt; LocalTimeStamp keeps reading the system clock.
 */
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
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 become 2026 and 12.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetTodayForTests(std::optional<CalendarDate> date) { fixed_today = date; }

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return "1970-01-01T00:00:00+00:00";
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string stamp(text, length);
  // %z gives +0100; the extended form of ISO 8601 has the colon.
  if (stamp.size() >= 5) stamp.insert(stamp.size() - 2, ":");
  return stamp;
}

}  // namespace platform
