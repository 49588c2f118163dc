// What unpacking a file gives: its edition, or why there is none.
#pragma once

#include <ctime>
#include <string>

// NoEdition: an archive of several files, none of which begins as a
// nodelist or a nodediff does (scripts, a README): a failure, with its
// reason, that a history counts as no edition.
enum class Unpacking { Bare, Unpacked, Failed, NoEdition };

// The member that is the edition.
struct Unpacked {
  std::string bytes;
  time_t modified = 0;
  bool dated = false;  // the archive records the member's time
};
