// What a changed line's fields say of it beyond themselves.
#pragma once

#include <initializer_list>
#include <string_view>

#include "nodelist/line.h"

// Whether two sides share a word: a run of at least three letters and
// digits (a byte of 0x80 or more counting as a letter), compared ignoring
// ASCII case. "Aleksander_Kazankov" and "Alex_Kazankov" share "kazankov".
bool shareWord(std::initializer_list<std::string_view> one, std::initializer_list<std::string_view> other);

// The number was given to another system: neither name is kept, the system
// and sysop names of one side share no word with the other's, and the
// phones are not one published number. Never a Zone, Region or Host entry: its number is the
// coordinator's post.
bool isReassigned(const LineFields& older, const LineFields& newer);

// A Zone, Region or Host entry whose sysop is not kept and shares no word
// with the old one: a new coordinator.
bool isCoordinatorChange(const LineFields& older, const LineFields& newer);
