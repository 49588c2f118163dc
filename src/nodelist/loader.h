// The loader: the lines of an edition into its index.
#pragma once

#include <string>

#include "nodelist/classifier.h"
#include "nodelist/edition.h"
#include "nodelist/edition_crc.h"
#include "nodelist/index.h"

// Where an edition's text came from.
enum class EditionOrigin { Bare, Packed, Nodediff };

// One edition of a run: its text, the name that messages and the report
// show, and its index.
struct Edition {
  EditionSource source;
  std::string name;
  NodeList list;
  EditionOrigin origin = EditionOrigin::Bare;
  CrcCheck crc;
  bool crcChecked = false;  // crc holds the check; else the load makes it
};

// The progress counter of an entry: its range prefix and "Node %u\r".
void showEntryProgress(const NodeEntry& entry);

// Indexes the newer edition, then the older one, each after its
// "Processing" message and with a progress counter for each entry; between
// them the classifier's found flags are cleared. An edition whose first line
// states a CRC is checked meanwhile, and one that fails gets a warning once
// its progress is done. Ends the run when an edition cannot be read or has
// no line in the range. Where it pays, the older edition loads on a thread
// of its own meanwhile.
void loadEditions(Edition& newer, Edition& older, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter);

// Indexes every line of one edition that lies in the range, with a progress
// counter for each. Ends the run when it cannot be read or when no line lies
// in the range.
void loadNodelist(NodeList& list, const EditionSource& source, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter);

// Editions smaller than this load in turn: a thread would not pay. Tests
// lower it.
struct LoadSharing {
  uint64_t fewestBytes = 1 << 20;
};
extern LoadSharing loadSharing;
