// The faults of a history's editions, edition by edition: each kept
// edition's faults as a comparison's "/E" finds the newer edition's, each
// kind at an address one fault, new where the edition before lacks it and
// mended where the edition after does. The checks read only the lines that
// differ from the edition before's at their address; the faults of the
// others are the edition before's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/history.h"
#include "history/history_lines.h"
#include "nodelist/faults.h"
#include "nodelist/index.h"

// The faults still there, by kind and FTN address (zeros for an edition's
// own CRC): their records, and where each can end. A fault ends only where
// it is read again: at an address whose lines differ, or a ";" or CRC
// fault, read every edition. So an edition costs its changes, not the
// faults the history has gathered.
struct FaultTracking {
  std::unordered_map<FaultKey, size_t, FaultKeyHash> open;
  std::unordered_map<NodeAddress, std::vector<FaultKey>, NodeAddressHash> atAddress;
  std::vector<FaultKey> everyEdition;
};

// Edition `at` of the history (its text, its list, its lines sorted with
// every line of an address, each marked where its address's lines differ
// from the edition before's, and the addresses only that one had): its
// faults counted, its new ones recorded and those it lacks mended.
void trackFaults(History& history, uint32_t at, std::string_view bytes, const NodeList& list,
                 const std::vector<NodeLine>& lines, const std::vector<NodeAddress>& gone, FaultTracking& tracking);

// After the last edition: the faults still there have it as their last,
// and the records stand in order: by their first edition, the edition's
// own CRC fault first, then by address.
void finishFaults(History& history, const FaultTracking& tracking);
