#include "platform/clock.h"

#include <cstdio>

time_t currentTime() { return std::time(nullptr); }

int currentYear() {
  const time_t now = currentTime();
  tm utc{};
  if (!gmtime_r(&now, &utc)) return 1970;
  return utc.tm_year + 1900;
}

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string dateText(time_t time) {
  static const char* const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // localtime_r need not read the TZ setting itself, so the zone is set first.
  tzset();
  tm local{};
  // A time that cannot be converted leaves every field zero and prints as "Sun Jan 00 00:00:00
  // 1900".
  if (!localtime_r(&time, &local)) local = tm{};
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d", days[(local.tm_wday % 7 + 7) % 7],
                months[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return text;
}

std::string utcTimeText(time_t time) {
  tm utc{};
  if (!gmtime_r(&time, &utc)) utc = tm{};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}
