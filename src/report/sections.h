// The sections of the report, one row each, in the order the report shows
// them. A section is one file, report/section_<family>.cpp, with its scan
// and its three renderers (text, JSON, page) side by side, and its row in
// the table; the command line, the run and the three documents read the
// table. Adding a section is one file and one row.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "documents/json_writer.h"
#include "documents/web_page.h"
#include "report/differences.h"
#include "report/report_text.h"
#include "report/scans.h"

struct Section {
  // The section's records' kind; the rows stand in the order of the kinds.
  DifferenceKind kind;
  // The switch that turns the scan on and off ("/SNEW"), and what the
  // usage text says it scans for; none.
  const char* switchName = nullptr;
  const char* switchUsage = nullptr;
  // What the console shows as the scan begins, with the newer edition's
  // name; none for a section that shares another's. `clearFirst`: the line
  // is blanked first, where the last counter would otherwise show through.
  const char* consoleMessage = nullptr;
  bool clearFirst = false;
  // The report's heading, with the newer and the older edition's names;
  // the page's title; the JSON member. None: that document does not show
  // the section (a section that the report does not show is not scanned
  // without the JSON or the page).
  const char* heading = nullptr;
  const char* title = nullptr;
  const char* pageId = nullptr;  // the page section's id, which its contents entry links to
  const char* jsonMember = nullptr;
  SectionRecords (*scan)(const ScanInput& input) = nullptr;
  // The renderers: the section's lines after its heading, its member's
  // value, its table after its title.
  void (*writeText)(ReportFile& report, const ReportTextSettings& settings, const SectionRecords& records) = nullptr;
  void (*writeJson)(JsonReport& json, const SectionRecords& records) = nullptr;
  void (*writePage)(WebPage& page, const SectionRecords& records) = nullptr;
  // How many of its records the section lists; none: all of them.
  size_t (*listed)(const SectionRecords& records) = nullptr;
  // The sections whose records this one reads; it is left out where one of
  // them was not scanned.
  std::vector<DifferenceKind> needs = {};
  // On the page the section is part of this other one where that one was
  // scanned.
  std::optional<DifferenceKind> onPageWithin = {};
  // A section of the explained report, which "/E" turns on; whether it is
  // on without a switch.
  bool explained = false;
  bool onByDefault = true;
};

// The rows, in the order of the scans and of the JSON's members; each
// kind's row stands at its kind's index.
const std::vector<Section>& reportSections();

// The order in which the report and the page show the sections: the
// table's, but that the moves follow the summary by net.
const std::vector<DifferenceKind>& shownOrder();

// Whether each section is on, by its kind's index, before the command line
// says otherwise.
std::vector<bool> sectionDefaults();

// A changed line as the JSON's "changed_lines" holds it.
void setChangedLineJson(Json& element, const Difference& change, const JsonReport& document);

// The rows, each made in its section's file.

Section newNodesSection();
Section excommunicatedNodesSection();
Section hubChangesSection();
Section lineChangesSection();
Section movesSection();
Section netMovesSection();
Section summarySection();
Section coordinatorChangesSection();
Section endpointChangesSection();
Section reassignmentsSection();
Section faultsSection();
