// The loader: the lines of an edition into its index.
#pragma once

#include <string_view>

#include "nodelist/classifier.h"
#include "nodelist/edition.h"
#include "nodelist/index.h"

// Indexes the newer edition, then the older one, each after its
// "Processing" message and with a progress counter for each entry; between
// them the classifier's found flags are cleared. An edition none of whose
// lines is a nodelist entry ends the run ("holds no nodelist entries"), and
// so does one with no line in the range. An edition whose CRC check failed
// gets a warning once its progress is done. The older list's index is
// built: the newer edition's entries are looked up in it.
void loadEditions(Edition& newer, Edition& older, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter);

// Appends an entry for every line of the text that lies in the range, with
// a progress counter for each. Returns whether any line is a nodelist
// entry, in range or not.
bool loadNodelist(NodeList& list, std::string_view text, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter);

enum class EditionHolding { InRange, OutOfRange, NoEntries };

// Whether a text holds a nodelist entry and a line in the range, read only
// as far as it takes to know: InRange; entries, no line in range:
// OutOfRange; no nodelist entry at all (a README): NoEntries, as a
// comparison refuses such a text.
EditionHolding editionHolding(std::string_view text, const SearchRange& range);
