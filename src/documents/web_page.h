// The comparison as one web page, for people: a self-contained HTML5
// document from the same difference records as the report and the JSON.
// This is the page's frame, its escaping and the pieces of tables its
// sections share; each section writes its own table (report/section_*.cpp,
// history/history_*.cpp).
// Every text that comes from a nodelist is read as UTF-8 or code page 437
// and escaped; nothing on the page makes a browser fetch anything. The page
// goes out in blocks through its output (documents/output.h), aside as the
// report is: its head, the contents once every section is known, then each
// section whole as it ends.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "documents/output.h"
#include "nodelist/edition.h"
#include "nodelist/range.h"

// A section as the contents list it: its id, title and count.
struct PageSectionHead {
  std::string id, title;
  size_t count = 0;
};

struct WebPage {
  Output output;     // opened by the run; the page goes out through it as it is made
  std::string text;  // the head until the contents are written, then the open section's body
  std::vector<PageSectionHead> contents;
  size_t sectionsBegun = 0;  // of those listed
  size_t sectionRows = 0;    // the body rows the open section has written
  const Edition* newer = nullptr;
  const Edition* older = nullptr;
  // The id of each entry's first row on the page, by its list (the older
  // one's in the upper half) and line, and how many entries have had an id
  // of each address.
  std::unordered_map<uint64_t, std::string> entryIds;
  std::unordered_map<std::string, int> addressUses;
  std::string cellAside;  // an address cell while its row opens
  // The open table's column labels, and where its rows begin in `text`.
  std::vector<std::string> tableLabels;
  size_t tableBody = 0;
  size_t tableRows = 0;    // the body rows the open table has written
  bool streaming = false;  // the open section goes out as it is made, closed
};

// The page's head: the style, both editions and the range.
void beginWebPage(WebPage& page, const Edition& newer, const Edition& older, const SearchRange& range);

// Any page's head: the style, and the title (escaped) as its heading.
void beginPageHead(WebPage& page, const std::string& title);

// The contents under the head: every section the page holds, in order, once
// all are known. The head and the contents go out then.
void writePageContents(WebPage& page, std::vector<PageSectionHead> sections);

// The next section the contents list: its frame, its heading with the count
// of what it lists, under its id, then (once the section has written its
// table) its end. A section is a <details> element, open where it has at
// most 500 rows: it goes out whole at its end, when its rows are known.
void beginPageSection(WebPage& page);
void endPageSection(WebPage& page);

// The most rows of a section that opens with the page.
constexpr size_t mostOpenRows = 500;
// A section past them goes out in pieces of about this size.
constexpr size_t pageBlock = 256 * 1024;

// Text as UTF-8 (valid UTF-8 as it is, any other as code page 437) and
// escaped; nodelist text so, up to a NUL byte and without its line end.
void appendEscaped(std::string& out, std::string_view text);
void appendNodelistText(std::string& out, std::string_view text);
std::string escapedText(std::string_view text);

// The address cell of a node's row: the row's own id (`rowId`) where this
// is the entry's first row on the page, else a link to that row (and
// `rowId` empty). The address is the entry's FTN address in its list,
// unless one is given.
std::string addressCell(WebPage& page, const NodeEntry& entry, const NodeList& list, std::string& rowId,
                        const std::string& given = {});

// A row, with its id where it has one.
void openRow(WebPage& page, const std::string& rowId = {});

// The rows that follow stand together (a <tbody> of their own): a node's
// events, a sysop's addresses.
void openRowGroup(WebPage& page);

// A node's row and its address cell, as addressCell makes it.
void openNodeRow(WebPage& page, const NodeEntry& entry, const NodeList& list, const std::string& given = {});

// A table with its column headings, and its end.
// A table of nodes ("nodes": address, status, system, location, sysop,
// phone, speed, flags; "hubs": the old and new hub after the address) keeps
// its status on one line and gives its names room.
// Every cell of the table gets its column's label (`data-label`); a table
// with no rows says "No matching entries found".
void openTable(WebPage& page, const std::vector<const char*>& columns, const char* tableClass = nullptr);
void closeTable(WebPage& page);

// A cell of text already escaped.
void appendCell(std::string& out, const std::string& escaped);

// Flags that wrap after their commas, escaped.
void appendFlags(std::string& out, std::string_view flags);

// An old and a new value, each marked, or the value where they agree; each
// as `put` writes it.
template <typename Put>
void appendChangeText(std::string& out, std::string_view older, std::string_view newer, Put put) {
  if (older == newer) {
    put(out, newer);
    return;
  }
  out += "<del>";
  put(out, older);
  out += "</del> <ins>";
  put(out, newer);
  out += "</ins>";
}

// The new flags (from the eighth field), those gained marked, then those
// lost struck through.
void appendFlagsChange(std::string& out, std::string_view olderLine, std::string_view newerLine);

// A changed line: its fields up to the baud rate, each marked where it
// changed, then its flags as appendFlagsChange shows them.
void appendLineChange(std::string& out, std::string_view olderLine, std::string_view newerLine);

// A phone, escaped: one of digits and dashes, or -Unpublished-, kept on one
// line; any other text breaks where it must.
void appendPhone(std::string& out, std::string_view phone);

// A node's fields as cells: status, system, location, sysop, phone, speed,
// flags.
void appendFieldCells(std::string& out, std::string_view line);

// The page's end, written to its output, before that is finished.
void endWebPage(WebPage& page);
