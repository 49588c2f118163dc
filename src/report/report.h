// The report: its file, its header and the scans that write its sections.
#pragma once

#include <cstdint>

#include "nodelist/index.h"
#include "nodelist/nodelist_file.h"
#include "run/run_state.h"

// Creates the report, writes the header and every enabled scan, closes it.
void writeReport(RunState& run);

// "Zone %u, " "Region %u, " "Net %u, " for the non-zero numbers.
void reportRangePrefix(ReportFile& report, uint32_t zone, uint32_t region, uint32_t net);

// Reads an entry's line back from its nodelist into a buffer of
// lineBufferSize bytes: at most 254 characters, its line feed included.
// A line that yields nothing (the file changed since it was indexed) ends
// the run.
void readBackLine(NodelistFile& file, const NodeEntry& entry, char* buffer);

// Reopens a nodelist for a scan, or ends the run.
void reopenNodelist(NodelistFile& file, const std::string& path);

// "Node %u\r" with the entry's range prefix, on the console.
void showEntryProgress(const NodeEntry& entry);

// The text " in comparison with nodelist " that every heading puts between
// the two base names.
inline constexpr const char* comparisonText = " in comparison with nodelist ";

void scanNewNodes(RunState& run);
void scanExcommunicatedNodes(RunState& run);
void scanHubChanges(RunState& run);
void scanLineChanges(RunState& run);
void writeDetailedReport(RunState& run);
