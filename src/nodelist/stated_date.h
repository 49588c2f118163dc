// The date and day number an edition states in its first line:
// ";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number 003 : 02616".
// Real lists of other eras put them as "Friday, 3 January 1997 -- Day
// number 3" or "Day number 3 : Friday, January 3, 1997". A file's time says
// when it was copied; the stated date says which week it is.
#pragma once

#include <string>
#include <string_view>

struct StatedDate {
  bool stated = false;  // a date and its day number, together or not at all
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int dayNumber = 0;  // 1 to 366
};

// How far into the first line a date is looked for.
inline constexpr size_t statedDateReach = 1000;

// What the first line of a text states (within its first statedDateReach
// bytes), wherever in that line (a comment)
// one of the three forms stands: the month's name whole or its first three
// letters in any letter case, the weekday not looked at and maybe missing.
// A form without a year, a date that does not exist (February 30) or a day
// number outside 1 to 366 states none, and so does a year before 1984 or
// after the next.
StatedDate statedDate(std::string_view text);

// Whether `a` states an earlier day than `b`; both state one.
bool statedEarlier(const StatedDate& a, const StatedDate& b);
bool sameStatedDay(const StatedDate& a, const StatedDate& b);

// "2026-08-21".
std::string isoStatedDate(const StatedDate& date);

// "Friday, August 21, 2026", the weekday computed from the date.
std::string longStatedDate(const StatedDate& date);
