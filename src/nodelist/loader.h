// The loader: one nodelist file into its index.
#pragma once

#include <string>

#include "nodelist/classifier.h"
#include "nodelist/index.h"
#include "run/options.h"

// The progress counter of an entry: its range prefix and "Node %u\r".
void showEntryProgress(const NodeEntry& entry);

// Indexes every line of the nodelist at `path` that lies in the range, with
// a progress counter for each. Ends the run when the file cannot be opened
// or read, or when no line lies in the range.
void loadNodelist(NodeList& list, const std::string& path, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter);
