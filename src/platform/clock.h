// Calendar time and its local date text.
#pragma once

#include <ctime>
#include <string>

// The current calendar time in whole seconds.
time_t currentTime();

// The current year, in UTC.
int currentYear();

// Whether a time falls in the years 1970 to 9999, which dates can show;
// another is no time at all (a commit's or a member's made up).
constexpr bool showableTime(time_t time) { return time >= 0 && time < time_t{253402300800}; }

// Seconds on a clock that only goes forward, for measuring how long
// something takes.
double monotonicSeconds();

// "Sat Jan 06 03:05:09 1996": local time, English names whatever the locale.
std::string dateText(time_t time);

// "1996-01-06T03:05:09Z": UTC, ISO 8601; its first ten characters are the day.
std::string utcTimeText(time_t time);
