// The sections of a history, each one file (history/history_*.cpp) and one
// row: its report heading, its JSON members, its page section and the
// renderers of each.
#pragma once

#include <vector>

#include "documents/json_writer.h"
#include "documents/report_file.h"
#include "documents/web_page.h"
#include "history/history.h"

struct HistorySection {
  const char* heading;  // the report's, "\n\xFE ...:\n\n"
  const char* pageId;
  const char* title;  // the page's
  size_t (*listed)(const History& history);
  void (*writeText)(ReportFile& report, const History& history);
  void (*writeJson)(JsonReport& json, const History& history);  // its members, each after a ','
  void (*writePage)(WebPage& page, const History& history);
  // Its place among the JSON's members, which stored documents keep; the
  // report and the page show the sections in the rows' order.
  int jsonRank;
};

HistorySection historyEditionsSection();
HistorySection historyFaultsSection();
HistorySection historyNodesSection();
HistorySection historySysopsSection();

// A node's id on the page: "n21-1-100".
std::string historyNodeId(const NodeAddress& address);

// Whether a node did anything after the first edition: only such a node
// has rows on the page, under its id.
bool hasEventsAfterFirst(const HistoryNode& node);
