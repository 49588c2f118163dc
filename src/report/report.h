// The report: its file, its header and the scans that write its sections.
#pragma once

#include <cstdint>

#include "nodelist/index.h"
#include "nodelist/loader.h"
#include "nodelist/nodelist_file.h"
#include "report/parted_scan.h"
#include "run/run_state.h"

// Creates the report, writes the header and every enabled scan, closes it.
void writeReport(RunState& run);

// "Zone %u, " "Region %u, " "Net %u, " for the non-zero numbers.
void reportRangePrefix(ReportFile& report, uint32_t zone, uint32_t region, uint32_t net);

// Reads an entry's line back from its nodelist into a buffer of
// lineBufferSize bytes: at most 254 characters, its line feed included.
// False when it yields nothing (the file changed since it was indexed); the
// scan then ends the run with the read error at that entry.
bool readBackLine(NodelistFile& file, const NodeEntry& entry, char* buffer);

// The end of a reported entry's line in the scans of new, excommunicated and
// hub-changed nodes: "\n" with node numbers only, else ", Entry:" and the
// entry's own line read back from its nodelist. Returns the file when the
// line cannot be read, and then writes nothing; else null.
const NodelistFile* reportEntryEnding(ReportFile& report, bool nodeNumbersOnly, NodelistFile& file,
                                      const NodeEntry& entry);

// Closes a scan's section: "No matching entries found" when it reported
// nothing; then what is buffered goes to the file.
void finishSection(ReportFile& report, bool nothingReported);

// Reopens a nodelist for a scan, or ends the run.
void reopenNodelist(NodelistFile& file, const std::string& path);

// Reopens a nodelist from which a scan reads back only its reported lines,
// unless node numbers only are reported and no line is read at all.
void reopenForReportedLines(NodelistFile& file, const std::string& path, bool nodeNumbersOnly);

// The same for a helper thread of a scan: false when it cannot be opened.
bool openForReportedLines(NodelistFile& file, const std::string& path, bool nodeNumbersOnly);

// Opens a nodelist that a helper thread of a scan reads most lines of.
bool openForManyLines(NodelistFile& file, const std::string& path);

// Adds a part's output to the report and the fields lists.
void takeScanOutput(RunState& run, ScanOutput& out, bool& nothingReported);

// The rest of a scan that reads back only the lines it reports, from the
// walked list's file (reopened as mainFiles.first): the entries shared out,
// their counters and the section's end.
void scanReportedEntries(RunState& run, ScanFiles& mainFiles, const NodeList& walked, const std::string& walkedPath,
                         ScanEntryWork entry);

// The text " in comparison with nodelist " that every heading puts between
// the two base names.
inline constexpr const char* comparisonText = " in comparison with nodelist ";

void scanNewNodes(RunState& run);
void scanExcommunicatedNodes(RunState& run);
void scanHubChanges(RunState& run);
void scanLineChanges(RunState& run);
void writeDetailedReport(RunState& run);
