#include "report/fields.h"

#include "base/letter_case.h"

bool isReassigned(const LineFields& older, const LineFields& newer) {
  return !equalIgnoringCase(older.name, newer.name) && !equalIgnoringCase(older.sysop, newer.sysop);
}
