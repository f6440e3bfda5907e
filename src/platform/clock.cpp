#include "platform/clock.h"

#include <cstdio>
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

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::string IsoLocalTime(int64_t seconds) {
  const auto when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return "?";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // strftime's %z gives +0100; ISO 8601's extended form has the colon.
  const long offset = local.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[48];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(text) + zone;
}

}  // namespace platform
