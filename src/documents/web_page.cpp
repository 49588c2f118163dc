#include "documents/web_page.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/version.h"
#include "nodelist/flags.h"
#include "nodelist/line.h"
#include "nodelist/range.h"
#include "nodelist/stated_date.h"
#include "platform/clock.h"

namespace {

// The style: plain tables that fit the window from a phone's to a wide
// screen, and paper; a long word (a file name in a heading) breaks
// anywhere, a short one (a date, a fault's kind) nowhere, flags after their
// commas, and below 56rem each row stands as a block of its cells. A
// change is marked by more than its colour (struck through, or underlined).
const char* const style =
    "body{font-family:system-ui,sans-serif;margin:1rem auto;max-width:90rem;padding:0 1rem;color:#1b1b1b;"
    "line-height:1.4;overflow-wrap:anywhere}"
    "h1{font-size:1.5rem}h2{font-size:1.2rem;margin:0;display:inline}"
    "details{margin-top:1.5rem;border-top:2px solid #3d5a80}summary{cursor:pointer;padding:.3rem 0}"
    "table{border-collapse:collapse;width:100%;font-size:.9rem}"
    "th,td{border:1px solid #c8c8c8;padding:.2rem .4rem;text-align:left;vertical-align:top}"
    "th{background:#e8eef5;overflow-wrap:normal}tr:target{outline:3px solid #e0a100}"
    "del{background:#fde2e2;text-decoration:line-through}ins{background:#dff3e3;text-decoration:underline}"
    ".address,.phone,.date,.kind{white-space:nowrap}.address{font-family:ui-monospace,monospace}.none{color:#555}"
    "dl{display:grid;grid-template-columns:max-content auto;gap:.1rem 1rem}dt{font-weight:bold}dd{margin:0}"
    "nav ul{columns:16rem;padding-left:1.2rem}"
    "figure{margin:.5rem 0}figcaption{font-weight:bold}svg{max-width:100%}"
    "svg text{font-size:12px;font-family:system-ui,sans-serif}svg.chart{display:block;width:100%;overflow:visible}"
    ".legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:0 1.2rem}"
    ".nodes td:nth-child(2),.hubs td:nth-child(4){white-space:nowrap}"
    ".nodes td:nth-child(n+3):nth-child(-n+5),.hubs td:nth-child(n+5):nth-child(-n+7){min-width:6rem}"
    "@media (max-width:56rem){dl{display:block}thead{display:none}table,tbody,tr,td{display:block}"
    "tr{border:1px solid #c8c8c8;margin:.4rem 0}td{border:0;display:inline-block;max-width:100%}"
    "td[data-label]::before{content:attr(data-label) \": \";color:#555}td[data-label]:empty{display:none}"
    "td.none{display:block}}"
    "[hidden]{display:none!important}.filter input{max-width:100%;font:inherit}"
    "@media print{body{max-width:none}a{color:inherit;text-decoration:none}tr{break-inside:avoid}"
    "details>*{display:block}.filter{display:none}}";

// One character for the page: & < > " and ' escaped.
void appendEscapedChar(std::string& out, char c) {
  switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
  }
}

// "n2-240-5" for 2:240/5.
std::string baseIdOf(const std::string& address) {
  std::string id = "n" + address;
  std::replace(id.begin(), id.end(), ':', '-');
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

const char* formShown(EditionForm form) {
  static const char* const names[] = {"bare", "packed", "rebuilt from a nodediff"};
  return names[static_cast<int>(form)];
}

void appendEdition(std::string& out, const char* role, const Edition& edition) {
  out += std::string("<dt>") + role + "</dt><dd>" + escapedText(edition.name) + ", " + dateText(edition.date);
  if (edition.stated.stated)
    out += ", states " + longStatedDate(edition.stated) + ", day number " + std::to_string(edition.stated.dayNumber);
  out += std::string(", ") + formShown(edition.form);
  if (edition.crc.stated)
    out += ", CRC " + std::to_string(edition.crc.statedValue) + " stated, " + std::to_string(edition.crc.computed) +
           " computed" + (edition.crc.passes() ? "" : " (fails)");
  out += "</dd>";
}

}  // namespace

// Text as UTF-8 (valid UTF-8 as it is, any other text as code page 437) and
// escaped, and where `commaBreaks` a line break allowed after each comma.
// Only ASCII needs escaping: no byte of a longer character is one. The text
// goes out in runs of the characters that need neither.
void appendEscapedText(std::string& out, std::string_view text, bool commaBreaks) {
  const auto plain = [commaBreaks](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'' &&
           !(commaBreaks && c == ',');
  };
  // A control character is shown as the report shows it, "\x1B", so that
  // no text of a file can ring, move or colour anything where the page's
  // text is copied.
  const auto appendVisible = [&out](unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  };
  int utf8 = -1;  // not yet known
  size_t k = 0;
  while (k < text.size()) {
    size_t run = k;
    while (run < text.size() && plain(text[run])) ++run;
    out.append(text.data() + k, run - k);
    if (run == text.size()) break;
    const char c = text[run];
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == ',') {
      out += ",<wbr>";
    } else if (byte < 0x20 || byte == 0x7F) {
      appendVisible(byte);
    } else if (byte < 0x80) {
      appendEscapedChar(out, c);
    } else {
      if (utf8 < 0) utf8 = isValidUtf8(text) ? 1 : 0;
      const unsigned char next = run + 1 < text.size() ? static_cast<unsigned char>(text[run + 1]) : 0;
      if (utf8 && byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
        // A C1 control character, in UTF-8.
        appendVisible(byte);
        appendVisible(next);
        ++run;
      } else if (utf8) {
        out += c;
      } else {
        appendUtf8FromCp437(out, text.substr(run, 1));
      }
    }
    k = run + 1;
  }
}

void appendEscaped(std::string& out, std::string_view text) { appendEscapedText(out, text, false); }

// Nodelist text: up to a NUL byte, without its line end, and escaped.
void appendNodelistText(std::string& out, std::string_view text) { appendEscaped(out, lineText(text)); }

std::string escapedText(std::string_view text) {
  std::string out;
  appendNodelistText(out, text);
  return out;
}

// The address cell of a node's row: the row's own id where this is the
// entry's first row on the page, else a link to that row.
namespace {

// The address cell, written where `out` ends; the row's id where this is
// the entry's first row on the page, else empty.
void appendAddressCell(std::string& out, WebPage& page, const NodeEntry& entry, const NodeList& list,
                       std::string& rowId, const std::string& given) {
  const std::string address = given.empty() ? ftnAddressOf(list, entry) : given;
  const uint64_t key = uint64_t{&list == &page.newer->list ? 0u : 1u} << 32 | entry.lineOffset;
  const auto [known, added] = page.entryIds.try_emplace(key);
  if (added) {
    std::string base = baseIdOf(address);
    const int uses = page.addressUses[base]++;
    known->second = uses == 0 ? std::move(base) : base + "-" + std::to_string(uses + 1);
    rowId = known->second;
  } else {
    rowId.clear();
  }
  out += "<td class=\"address\"><a href=\"#";
  out += known->second;
  out += "\">";
  out += address;
  out += "</a></td>";
}

}  // namespace

std::string addressCell(WebPage& page, const NodeEntry& entry, const NodeList& list, std::string& rowId,
                        const std::string& given) {
  std::string cell;
  appendAddressCell(cell, page, entry, list, rowId, given);
  return cell;
}

namespace {

// Every cell of the open table's rows from `body` on gets its column's
// label, which the narrow layout shows before it where the rows stand as
// blocks.
void labelCells(std::string& out, size_t body, const std::vector<std::string>& labels) {
  std::string rows;
  rows.reserve(out.size() - body + labels.size() * 16);
  size_t column = 0, from = body;
  for (size_t at = out.find('<', body); at != std::string::npos; at = out.find('<', at + 1)) {
    if (out.compare(at, 3, "<tr") == 0) column = 0;
    if (out.compare(at, 3, "<td") != 0 || (out[at + 3] != '>' && out[at + 3] != ' ')) continue;
    rows.append(out, from, at + 3 - from);
    from = at + 3;
    if (column < labels.size()) rows += " data-label=\"" + labels[column] + "\"";
    ++column;
  }
  rows.append(out, from, std::string::npos);
  out.resize(body);
  out += rows;
}

// A section past the rows it shows open goes out as it is made: its head
// (closed) once, then what it has written, its rows labelled, so that no
// page is held whole.
void streamSection(WebPage& page) {
  std::string& out = page.output.buffer;
  if (!page.streaming) {
    const PageSectionHead& head = page.contents[page.sectionsBegun - 1];
    out += "<section id=\"" + head.id + "\"><details><summary><h2>" + head.title + " <small>(" +
           std::to_string(head.count) + ")</small></h2></summary>";
    page.streaming = true;
  }
  if (!page.tableLabels.empty()) {
    labelCells(page.text, page.tableBody, page.tableLabels);
    page.tableBody = 0;
  }
  out += page.text;
  page.text.clear();
  flushWhenFull(page.output);
}

}  // namespace

void openRow(WebPage& page, const std::string& rowId) {
  if (page.sectionRows >= mostOpenRows && page.text.size() >= pageBlock && page.sectionsBegun > 0) streamSection(page);
  ++page.sectionRows;
  ++page.tableRows;
  if (rowId.empty()) {
    page.text += "<tr>";
    return;
  }
  page.text += "<tr id=\"";
  page.text += rowId;
  page.text += "\">";
}

void openRowGroup(WebPage& page) {
  if (page.tableRows > 0) page.text += "</tbody><tbody>";
}

void openNodeRow(WebPage& page, const NodeEntry& entry, const NodeList& list, const std::string& given) {
  // The row's id is known once its cell is made: the cell waits aside.
  std::string rowId;
  std::string& cell = page.cellAside;
  cell.clear();
  appendAddressCell(cell, page, entry, list, rowId, given);
  openRow(page, rowId);
  page.text += cell;
}

void openTable(WebPage& page, const std::vector<const char*>& columns, const char* tableClass) {
  std::string& out = page.text;
  out +=
      tableClass ? std::string("<table class=\"") + tableClass + "\"><thead><tr>" : std::string("<table><thead><tr>");
  for (const char* column : columns) out += std::string("<th>") + column + "</th>";
  out += "</tr></thead><tbody>";
  page.tableLabels.assign(columns.begin(), columns.end());
  page.tableBody = out.size();
  page.tableRows = 0;
}

void closeTable(WebPage& page) {
  labelCells(page.text, page.tableBody, page.tableLabels);
  // An empty table says so, as the report does, across its columns.
  if (page.tableRows == 0)
    page.text += "<tr><td class=\"none\" colspan=\"" + std::to_string(page.tableLabels.size()) +
                 "\">No matching entries found</td></tr>";
  page.text += "</tbody></table>";
  page.tableLabels.clear();
  page.tableBody = 0;
}

void appendCell(std::string& out, const std::string& escaped) {
  out += "<td>";
  out += escaped;
  out += "</td>";
}

void appendFlags(std::string& out, std::string_view flags) { appendEscapedText(out, flags, true); }

void appendPhone(std::string& out, std::string_view phone) {
  const bool number = phone == "-Unpublished-" ||
                      (!phone.empty() && std::all_of(phone.begin(), phone.end(),
                                                     [](char c) { return (c >= '0' && c <= '9') || c == '-'; }));
  if (number) out += "<span class=\"phone\">";
  appendEscaped(out, phone);
  if (number) out += "</span>";
}

// A node's fields as cells: status, system, location, sysop, phone, speed,
// flags; read from the line where they stand, as splitLine reads them.
void appendFieldCells(std::string& out, std::string_view line) {
  const LineFields fields = splitLine(line);
  out += "<td>";
  out += statusName(fields.status);
  out += "</td>";
  for (const FieldNumber k : {systemField, locationField, sysopField}) {
    const std::string_view text = fields.field(k);
    out += "<td>";
    appendEscaped(out, text);
    out += "</td>";
  }
  out += "<td>";
  appendPhone(out, fields.field(phoneField));
  out += "</td><td>";
  appendEscaped(out, fields.field(speedField));
  out += "</td><td>";
  appendFlags(out, fields.from(firstFlagField));
  out += "</td>";
}

void beginWebPage(WebPage& page, const Edition& newer, const Edition& older, const SearchRange& range) {
  page.newer = &newer;
  page.older = &older;
  beginPageHead(page,
                "Nodelist " + escapedText(newer.name) + " in comparison with nodelist " + escapedText(older.name));
  std::string& out = page.text;
  out += "<dl>";
  appendEdition(out, "Newer", newer);
  appendEdition(out, "Older", older);
  out += "<dt>Search range</dt><dd>" + rangeText(range) + "</dd></dl>";
}

void beginPageHead(WebPage& page, const std::string& title) {
  std::string& out = page.text;
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<meta name=\"generator\" content=\"";
  out += programVersion;
  out += "\"><title>" + title + "</title><style>" + style + "</style></head><body><h1>" + title + "</h1>";
}

void writePageContents(WebPage& page, std::vector<PageSectionHead> sections) {
  page.contents = std::move(sections);
  std::string& out = page.output.buffer;
  out += page.text;
  page.text.clear();
  out += "<nav><h2>Contents</h2><ul>";
  for (const PageSectionHead& entry : page.contents)
    out += "<li><a href=\"#" + entry.id + "\">" + entry.title + "</a> (" + std::to_string(entry.count) + ")</li>";
  out += "</ul></nav>";
}

void beginPageSection(WebPage& page) {
  ++page.sectionsBegun;
  page.text.clear();
  page.sectionRows = 0;
  page.streaming = false;
}

void endPageSection(WebPage& page) {
  const PageSectionHead& head = page.contents[page.sectionsBegun - 1];
  std::string& out = page.output.buffer;
  if (page.streaming) {
    out += page.text;
    page.text.clear();
    out += "</details></section>";
    flushWhenFull(page.output);
    return;
  }
  out += "<section id=\"" + head.id + "\"><details";
  // Its rows are its tables' body rows.
  if (page.sectionRows <= mostOpenRows) out += " open";
  out += "><summary><h2>" + head.title + " <small>(" + std::to_string(head.count) + ")</small></h2></summary>";
  // The body follows as it stands: the output takes it for its buffer, and
  // the next section is written where the buffer was.
  flushOutput(page.output);
  page.output.buffer.swap(page.text);
  page.text.clear();
  page.output.buffer += "</details></section>";
  flushWhenFull(page.output);
}

void endWebPage(WebPage& page) {
  page.output.buffer += std::string("<footer><p>Made by ") + programVersion + ".</p></footer></body></html>\n";
}

void appendFlagsChange(std::string& out, std::string_view olderLine, std::string_view newerLine) {
  const std::vector<std::string_view> older = lineFlags(olderLine), newer = lineFlags(newerLine);
  const std::vector<std::string_view> added = flagsLacking(newer, older), removed = flagsLacking(older, newer);
  // The flags gained are some of the new ones, in their order.
  size_t next = 0;
  for (size_t k = 0; k < newer.size(); ++k) {
    if (k > 0) out += ",<wbr>";
    const bool gained = next < added.size() && added[next].data() == newer[k].data();
    next += gained;
    if (gained) out += "<ins>";
    appendEscaped(out, newer[k]);
    if (gained) out += "</ins>";
  }
  for (size_t k = 0; k < removed.size(); ++k) {
    if (k > 0 || !newer.empty()) out += " ";
    out += "<del>";
    appendEscaped(out, removed[k]);
    out += "</del>";
  }
}

void appendLineChange(std::string& out, std::string_view olderLine, std::string_view newerLine) {
  const LineFields older = splitLine(olderLine), newer = splitLine(newerLine);
  for (size_t k = keywordField; k <= speedField; ++k) {
    const FieldNumber field = static_cast<FieldNumber>(k);
    appendChangeText(out, older.field(field), newer.field(field), appendEscaped);
    out += ",<wbr>";
  }
  appendFlagsChange(out, olderLine, newerLine);
}
