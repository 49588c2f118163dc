// What a changed line's fields say of it beyond themselves.
#pragma once

#include "nodelist/line.h"

// The number was given to another system: the system name and the sysop
// name both differ ignoring ASCII case.
bool isReassigned(const LineFields& older, const LineFields& newer);
