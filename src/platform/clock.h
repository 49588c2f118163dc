// Calendar time and its local date text.
#pragma once

#include <ctime>
#include <string>

// The current calendar time in whole seconds.
time_t currentTime();

// Seconds on a clock that only goes forward, for measuring how long
// something takes.
double monotonicSeconds();

// "Sat Jan 06 03:05:09 1996": local time, English names whatever the locale.
std::string dateText(time_t time);

// "1996-01-06T03:05:09Z": UTC, ISO 8601; its first ten characters are the day.
std::string utcTimeText(time_t time);
