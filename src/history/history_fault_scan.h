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

// The faults by kind and FTN address (zeros for an edition's own CRC).
struct FaultTracking {
  std::vector<FaultKey> previous;  // the faults of the edition before
  // The records of the faults still there.
  std::unordered_map<FaultKey, size_t, FaultKeyHash> open;
};

// Edition `at` of the history (its text, its list, its lines sorted with
// every line of an address, each marked where its address's lines differ
// from the edition before's, and the addresses only that one had): its
// faults counted, its new ones recorded and those it lacks mended.
void trackFaults(History& history, uint32_t at, std::string_view bytes, const NodeList& list,
                 const std::vector<NodeLine>& lines, const std::vector<NodeAddress>& gone, FaultTracking& tracking);

// The records in order: by their first edition, the edition's own CRC
// fault first, then by address.
void orderFaults(History& history);
