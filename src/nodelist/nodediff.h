// Nodediffs: the weekly edit script that turns last week's edition into
// this week's. Its first line is the older edition's first line; then come
// commands, each a letter and a count: Ann adds the next nn lines of the
// nodediff, Cnn copies the next nn lines of the older edition, Dnn skips
// them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nodelist/edition_crc.h"

// A text's lines as a nodediff's commands count them, for the reader and
// the maker alike: up to its first Ctrl-Z, split at LF, one CR before it
// dropped; a last line without LF counts where it holds anything.
std::vector<std::string_view> nodediffLines(std::string_view text);

// A text whose second line is an edit command (A, C or D and digits, and
// nothing else) is a nodediff; a nodelist's second line never is.
bool isNodediff(std::string_view text);

enum class Rebuilding { Rebuilt, OtherEdition, Damaged };

// Applies the nodediff to the older edition: the newer edition, its lines
// with CR LF and a final Ctrl-Z, as distributed. OtherEdition: the first
// lines differ. Damaged: a command runs past the end of either text, the
// older edition is not consumed whole, a line is no command, or the edition
// made would be larger than any a run reads (found as it grows); `reason`
// says which.
Rebuilding rebuildFromNodediff(std::string_view nodediff, std::string_view older, std::string& rebuilt,
                               std::string& reason);

// Whether a run may take the edition a nodediff rebuilt, by `made`, its
// CRC check: it passes, and states a CRC where the older edition states
// one (a damaged header must not let a damaged body through unchecked).
// False with the reason a damaged nodediff's message gives.
bool rebuiltSound(const CrcCheck& made, bool olderStatesCrc, std::string& reason);
