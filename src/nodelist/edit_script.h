// An edit script between two lists of lines, short and found in about
// linear time on nodelists: the lines that stand once in each list and in
// the same order are kept as anchors (the longest run of them in order),
// and each gap between anchors is diffed by Myers' algorithm; a gap too
// different for that within its bound is replaced whole, which is longer
// but still correct.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The older list's lines [older, older + removed) become the newer list's
// [newer, newer + added); the stretches between changes are the same.
struct LineChange {
  size_t older, removed, newer, added;
};

// The changes, in order, that turn `older` into `newer`.
std::vector<LineChange> editScript(const std::vector<std::string_view>& older,
                                   const std::vector<std::string_view>& newer);
