// The comparison as one web page, for people: a self-contained HTML5
// document from the same difference records as the report and the JSON.
// Every text that comes from a nodelist is decoded from code page 437 and
// escaped; nothing on the page makes a browser fetch anything. The page is
// made in memory and written whole at the end, aside as the report is.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nodelist/edition.h"
#include "nodelist/range.h"
#include "platform/replaced_file.h"
#include "report/differences.h"
#include "report/sections.h"

struct WebPage {
  std::string path;  // as typed, for messages; empty for standard output
  ReplacedFile file;
  std::string text;  // the page so far
  const Edition* newer = nullptr;
  const Edition* older = nullptr;
  // The id of each entry's first row on the page, by its list and line, and
  // how many entries have had an id of each address.
  std::map<std::pair<const NodeList*, uint32_t>, std::string> entryIds;
  std::unordered_map<std::string, int> addressUses;
  ~WebPage();  // on an aborted run: drops the page
};

// Opens the web page file at a path as typed, or standard output for an
// empty one; false, with errno, when the file cannot be created.
// `unnamedAllowed` and `target` as for createReport.
bool openWebPage(WebPage& page, const std::string& path, bool unnamedAllowed = true,
                 const ReplacedTarget* target = nullptr);

// The page's head: the style, both editions and the range.
void beginWebPage(WebPage& page, const Edition& newer, const Edition& older, const SearchRange& range);

// A section that ran, with its heading, its count and a table of its
// records; nothing for a section that the page does not show.
void writeWebPageSection(WebPage& page, const Section& section, const std::vector<Difference>& records);

// The page's end: written out whole (to standard output now), its data on
// the disk, ready to take its name. False when it could not be written,
// with the system's error number in `error`.
bool finishWebPage(WebPage& page, int& error);
