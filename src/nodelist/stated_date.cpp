#include "nodelist/stated_date.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/letter_case.h"
#include "nodelist/line.h"
#include "platform/clock.h"

namespace {

const char* const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first because longStatedDate indexes this with c_encoding(), which counts from
// Sunday as 0.
const char* const weekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The line as words, numbers and marks (a run of one other character:
// "--", ",", ":"); blanks only part them.
std::vector<std::string_view> tokensOf(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t k = 0;
  while (k < line.size()) {
    const char c = line[k];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++k;
      continue;
    }
    // The first character sets the kind of run, so "Friday, July 4, 1997 -- Day number 185" gives
    // ten tokens, with "4" and "," apart though no blank parts them. A token is never empty, which
    // lets the cursor read its first character unchecked.
    size_t end = k + 1;
    if (isLetter(c))
      while (end < line.size() && isLetter(line[end])) ++end;
    else if (isDigit(c))
      while (end < line.size() && isDigit(line[end])) ++end;
    else
      while (end < line.size() && line[end] == c) ++end;
    tokens.push_back(line.substr(k, end - k));
    k = end;
  }
  return tokens;
}

// The tokens from one place on, each looked at once.
struct TokenCursor {
  const std::vector<std::string_view>& tokens;
  // Moves on only when a test matches; a failed test leaves it in place.
  size_t at;

  bool is(std::string_view text) {
    if (at >= tokens.size() || !equalIgnoringCase(tokens[at], text)) return false;
    ++at;
    return true;
  }
  // A number of at most `most` digits (exactly `most` where `exact`).
  bool number(int& value, size_t most, bool exact = false) {
    if (at >= tokens.size() || !isDigit(tokens[at][0])) return false;
    const std::string_view digits = tokens[at];
    // The digit limit, at most 4 in the calls here, also keeps the sum below from overflowing an
    // int.
    if (digits.size() > most || (exact && digits.size() != most)) return false;
    value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    ++at;
    return true;
  }
  bool month(int& value) {
    if (at >= tokens.size() || !isLetter(tokens[at][0])) return false;
    const std::string_view word = tokens[at];
    for (int m = 0; m < 12; ++m) {
      const std::string_view name = monthNames[m];
      // Takes the full name or its first three letters, in either case: "Sep" fits, "Sept" does
      // not.
      if (equalIgnoringCase(word, name) || equalIgnoringCase(word, name.substr(0, 3))) {
        value = m + 1;
        ++at;
        return true;
      }
    }
    return false;
  }
  // "Friday," before a date, which may be missing; its name is not looked at.
  void weekday() {
    // Both tokens must be there, so in "July 4, 1997" the month is not skipped: a number follows
    // it, not a comma.
    if (at + 1 < tokens.size() && isLetter(tokens[at][0]) && tokens[at + 1] == ",") at += 2;
  }
};

bool dayNumber(TokenCursor& cursor, int& value) {
  return cursor.is("Day") && cursor.is("number") && cursor.number(value, 3);
}

// "<Month> <day>, <year>"
bool monthDayYear(TokenCursor& cursor, StatedDate& date) {
  return cursor.month(date.month) && cursor.number(date.day, 2) && cursor.is(",") && cursor.number(date.year, 4, true);
}

// One of the three forms from the cursor on.
bool statedAt(const std::vector<std::string_view>& tokens, size_t at, StatedDate& date) {
  // Each form starts again at the same token with its own cursor. What a failed form left in
  // `date` does no harm, as a form that fits sets all four numbers.
  TokenCursor first{tokens, at};
  if (monthDayYear(first, date) && first.is("--") && dayNumber(first, date.dayNumber)) return true;
  TokenCursor second{tokens, at};
  if (second.number(date.day, 2) && second.month(date.month) && second.number(date.year, 4, true) && second.is("--") &&
      dayNumber(second, date.dayNumber))
    return true;
  TokenCursor third{tokens, at};
  if (!dayNumber(third, date.dayNumber) || !third.is(":")) return false;
  third.weekday();
  return monthDayYear(third, date);
}

std::chrono::year_month_day calendarDate(const StatedDate& date) {
  return std::chrono::year_month_day{std::chrono::year{date.year},
                                     std::chrono::month{static_cast<unsigned>(date.month)},
                                     std::chrono::day{static_cast<unsigned>(date.day)}};
}

}  // namespace

StatedDate statedDate(std::string_view text) {
  // A date stands near the line's start: a longer line costs no more.
  std::string_view line = untilNul(text.substr(0, std::min(text.find('\n'), statedDateReach)));
  if (line.empty() || line[0] != ';') return {};
  const std::vector<std::string_view> tokens = tokensOf(line);
  for (size_t at = 0; at < tokens.size(); ++at) {
    StatedDate date;
    if (!statedAt(tokens, at, date)) continue;
    if (!calendarDate(date).ok() || date.dayNumber < 1 || date.dayNumber > 366) return {};
    // No edition came before FidoNet's nodelist, nor from after next year.
    if (date.year < 1984 || date.year > currentYear() + 1) return {};
    date.stated = true;
    return date;
  }
  return {};
}

// The day number plays no part in the order.
bool statedEarlier(const StatedDate& a, const StatedDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

bool sameStatedDay(const StatedDate& a, const StatedDate& b) { return !statedEarlier(a, b) && !statedEarlier(b, a); }

std::string isoStatedDate(const StatedDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string longStatedDate(const StatedDate& date) {
  // The weekday is worked out from the date, not taken from the line. The date must be a valid
  // one, since its month less 1 indexes monthNames.
  const std::chrono::weekday weekday{std::chrono::sys_days{calendarDate(date)}};
  return std::string(weekdayNames[weekday.c_encoding()]) + ", " + monthNames[date.month - 1] + " " +
         std::to_string(date.day) + ", " + std::to_string(date.year);
}
