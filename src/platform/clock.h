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
