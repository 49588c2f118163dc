// What the new, excommunicated and hub change scans share: they read back
// only the lines of the entries they report.
#pragma once

#include "report/parted_scan.h"
#include "report/scans.h"

// Reads the line of the difference's entry back into it, unless node
// numbers only are reported.
void readReportedLine(const ScanInput& input, EditionReader& reader, Difference& difference);

// Walks the edition's entries, shared out, with their counters; `entry`
// reads through ScanReaders::first, a reader of the walked edition.
void scanReportedEntries(const Edition& walked, ScanEntryWork entry, const DifferenceSink& yield);
