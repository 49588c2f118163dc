// The week's nodediff made from the two editions a comparison reads: the
// commands of an edit script by lines (nodelist/edit_script), proved by
// applying it with the nodediff reader before anyone sees it.
#pragma once

#include <string>
#include <string_view>

// The nodediff that turns `older` into `newer`, whole editions whatever the
// range: the older edition's first line, then "Cnn", "Dnn" and "Ann"
// followed by its lines, CR LF, no final Ctrl-Z. True once the reader,
// applying it to `older`, has rebuilt `newer` line for line, and the
// edition it makes passes the reader's checks (its CRC, stated where the
// older edition states one); false with the reason where it does not.
bool makeNodediff(std::string_view older, bool olderStatesCrc, std::string_view newer, std::string& nodediff,
                  std::string& reason);
