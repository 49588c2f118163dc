// The loader at its plainest: every line read as text and classified, one
// after the other, on one thread. The loader's fast paths (lines seen where
// they stand, the older edition loaded beside the newer) must index exactly
// what this indexes; the tests hold them to it.
#pragma once

#include "nodelist/classifier.h"
#include "nodelist/edition.h"
#include "nodelist/index.h"

// Appends an entry for every line in the range; false when the text cannot
// be read to its end.
bool loadNodelistPlain(NodeList& list, const EditionSource& source, const SearchRange& range, CurrentAddress& address,
                       RangeFilter& filter);
