#include "report/json_writer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "platform/files.h"

namespace {

using Json = nlohmann::ordered_json;

const char* const arrayNames[] = {"new", "excommunicated", "hub_changes", "changed_lines"};

// "2026-12-18T12:00:00+01:00": local time with its offset from UTC.
std::string isoDate(time_t time) {
  tzset();
  tm local{};
  if (!localtime_r(&time, &local)) local = tm{};
  char text[96];
  const long offset = local.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}

Json editionJson(const Edition& edition) {
  static const char* const origins[] = {"bare", "packed", "nodediff"};
  Json crc = nullptr;
  if (edition.crc.stated) crc = Json{{"stated", edition.crc.statedValue}, {"computed", edition.crc.computed}};
  return Json{{"name", edition.name},
              {"path", edition.source.path},
              {"date", isoDate(edition.source.modified)},
              {"source", origins[static_cast<int>(edition.origin)]},
              {"crc", crc}};
}

// The text of a member, refilled in the storage it has.
void setText(Json& member, std::string_view text) {
  if (!member.is_string()) member = std::string();
  std::string& value = member.get_ref<std::string&>();
  value.clear();
  appendUtf8FromCp437(value, text);
}

// A nodelist line as text: decoded from code page 437, without its line end.
void setLine(Json& member, std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  setText(member, line);
}

// A field's old and new values.
void setChange(Json& change, std::string_view older, std::string_view newer) {
  setText(change["old"], older);
  setText(change["new"], newer);
}

void setFields(Json& fields, const LineFields& older, const LineFields& newer) {
  fields = Json::object();
  const struct {
    const char* name;
    const std::string LineFields::*field;
  } texts[] = {{"name", &LineFields::name},
               {"site", &LineFields::site},
               {"sysop", &LineFields::sysop},
               {"phone", &LineFields::phone},
               {"flags", &LineFields::flags}};
  for (const auto& text : texts)
    if (older.*text.field != newer.*text.field) setChange(fields[text.name], older.*text.field, newer.*text.field);
  if (older.status != newer.status) setChange(fields["status"], statusName(older.status), statusName(newer.status));
}

// Adds the system's and the sysop's names of a node line, the third and
// fifth fields, in capitals and joined by a NUL, to a part's names.
void addNames(std::string& names, std::string_view line, MoveCandidate& candidate) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::string_view fields[5];
  for (size_t k = 0, start = 0; k < 5 && start <= line.size(); ++k) {
    const size_t comma = std::min(line.find(',', start), line.size());
    fields[k] = line.substr(start, comma - start);
    start = comma + 1;
  }
  candidate.namesAt = names.size();
  names += fields[2];
  names += '\0';
  names += fields[4];
  upperCaseLetters(std::span(names).subspan(candidate.namesAt));
  candidate.namesLength = names.size() - candidate.namesAt;
  candidate.hash = std::hash<std::string_view>()(std::string_view(names).substr(candidate.namesAt));
}

// A thread's element of one kind, refilled for every record, so that its
// members keep their order and the library reuses their storage; its
// members in the order made.
struct Element {
  Json value;
  std::vector<Json*> members;
};

Element elementOf(std::initializer_list<const char*> names) {
  Element element{Json::object(), {}};
  for (const char* name : names) element.value[name] = nullptr;
  for (auto& member : element.value.items()) element.members.push_back(&member.value());
  return element;
}

// Fills the element of a record's kind.
Json& elementFor(const Difference& difference) {
  thread_local Element elements[] = {
      elementOf({"zone", "region", "net", "node", "line"}),
      elementOf({"zone", "region", "net", "node", "line"}),
      elementOf({"zone", "region", "net", "node", "line", "old_hub", "new_hub"}),
      elementOf({"zone", "region", "net", "node", "old_line", "new_line", "fields"}),
  };
  Element& element = elements[static_cast<int>(difference.kind)];
  Json* const* member = element.members.data();
  // The numbers as the report prints them.
  *member[0] = static_cast<uint32_t>(difference.entry.zone);
  *member[1] = static_cast<uint32_t>(difference.entry.region);
  *member[2] = static_cast<uint32_t>(difference.entry.net);
  *member[3] = static_cast<uint32_t>(difference.entry.node);
  switch (difference.kind) {
    case DifferenceKind::NewNode:
    case DifferenceKind::ExcommunicatedNode:
      setLine(*member[4], difference.line);
      break;
    case DifferenceKind::HubChange:
      setLine(*member[4], difference.line);
      *member[5] = static_cast<uint32_t>(difference.olderEntry.hub);
      *member[6] = static_cast<uint32_t>(difference.entry.hub);
      break;
    case DifferenceKind::LineChange:
      setLine(*member[4], difference.olderLine);
      setLine(*member[5], difference.line);
      setFields(*member[6], difference.olderFields, difference.newerFields);
      break;
  }
  return element.value;
}

// Keeps a text for the moves, in a block whose texts stay where they are.
std::string_view keepText(JsonReport& json, std::string_view text) {
  constexpr size_t blockSize = 64 * 1024;
  std::string* block = json.keptBlocks.empty() ? nullptr : &json.keptBlocks.back();
  if (!block || block->capacity() - block->size() < text.size()) {
    block = &json.keptBlocks.emplace_back();
    block->reserve(std::max(blockSize, text.size()));
  }
  const size_t at = block->size();
  *block += text;  // within its capacity: the block's texts do not move
  return std::string_view(*block).substr(at);
}

// Where a document's text is written out, or set aside for standard
// output: large blocks, as the report's.
constexpr size_t pendingLimit = 256 * 1024;

// A document that cannot be written aside (standard output, a pipe, a
// device) is held, and written whole once it is complete.
bool heldWhole(const JsonReport& json) { return json.path.empty() || json.file.inPlace; }

// Writes out the pending text, or sets it aside for a document held whole.
void passPending(JsonReport& json) {
  if (json.pending.empty()) return;
  if (heldWhole(json)) {
    json.held.push_back(std::move(json.pending));
    json.pending = std::string();
    json.pending.reserve(pendingLimit + pendingLimit / 4);
    return;
  }
  if (!json.writeFailed && !writeAll(json.file.fd, json.pending)) json.writeFailed = true;
  json.pending.clear();
}

}  // namespace

JsonReport::~JsonReport() { discardReplaced(file); }

bool openJsonReport(JsonReport& json, const std::string& path) {
  json.path = upperCased(path);
  if (path.empty()) return true;
  return openReplaced(json.file, resolvePath(path));
}

void beginJsonReport(JsonReport& json, const Edition& newer, const Edition& older, const SearchRange& range,
                     bool withMoves) {
  json.withMoves = withMoves;
  const Json head{{"program", "ZELKA 1.11"},
                  {"newer", editionJson(newer)},
                  {"older", editionJson(older)},
                  {"range",
                   {{"zone", static_cast<uint32_t>(range.zone)},
                    {"region", static_cast<uint32_t>(range.region)},
                    {"net", static_cast<uint32_t>(range.net)}}}};
  json.pending.reserve(pendingLimit + pendingLimit / 4);
  json.pending += head.dump();
  json.pending.pop_back();  // the closing brace comes at the end
}

void beginJsonArray(JsonReport& json, DifferenceKind kind) {
  json.pending += ',' + Json(arrayNames[static_cast<int>(kind)]).dump() + ':';
  json.arrayHasElements = false;
}

void endJsonArray(JsonReport& json) { json.pending += json.arrayHasElements ? "]" : "[]"; }

void renderJson(const std::vector<Difference>& records, WrittenPart& part, bool withMoves) {
  if (records.empty()) return;
  // A thread's text, refilled for every part, of which the part takes a
  // copy at its size: buffers grown step by step for every part would
  // leave the helpers' heaps strewn with holes.
  thread_local std::string text;
  text.clear();
  nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(text), ' ');
  const size_t base = part.json.size();
  for (const Difference& difference : records) {
    text += ',';
    const size_t offset = text.size();
    serializer.dump(elementFor(difference), false, false, 0);
    const bool mayMove =
        difference.kind == DifferenceKind::NewNode || difference.kind == DifferenceKind::ExcommunicatedNode;
    if (!withMoves || !mayMove) continue;
    MoveCandidate candidate;
    candidate.offset = base + offset;
    candidate.length = text.size() - offset;
    addNames(part.moveNames, difference.line, candidate);
    part.candidates.push_back(candidate);
  }
  part.json += text;
}

void takeJson(JsonReport& json, WrittenPart& part, DifferenceKind kind) {
  if (part.json.empty()) return;
  // The array opens where its first element's comma stood.
  if (!json.arrayHasElements) part.json[0] = '[';
  json.arrayHasElements = true;
  json.pending += part.json;
  if (json.withMoves && !part.candidates.empty()) {
    // The new nodes come first, and their parts are kept whole; an
    // excommunicated node whose names no new node has did not move.
    const bool fresh = kind == DifferenceKind::NewNode;
    if (fresh) {
      json.keptBlocks.push_back(std::move(part.moveNames));
      json.keptBlocks.push_back(std::move(part.json));
    }
    const std::string_view names = fresh ? json.keptBlocks.end()[-2] : part.moveNames;
    const std::string_view texts = fresh ? json.keptBlocks.back() : part.json;
    for (const MoveCandidate& candidate : part.candidates) {
      const JsonReport::MoveNames key{names.substr(candidate.namesAt, candidate.namesLength), candidate.hash};
      const std::string_view text = texts.substr(candidate.offset, candidate.length);
      if (fresh) {
        JsonReport::MoveTally& tally = json.tallies[key];
        if (tally.fresh++ == 0) {
          tally.order = json.freshCount;
          tally.to = text;
        }
        ++json.freshCount;
        continue;
      }
      const auto found = json.tallies.find(key);
      if (found == json.tallies.end() || ++found->second.gone > 1) continue;
      found->second.from = keepText(json, text);
      json.met.push_back(&found->second);
    }
  }
  part.json.clear();
  part.moveNames.clear();
  part.candidates.clear();
  if (json.pending.size() >= pendingLimit) passPending(json);
}

bool finishJsonReport(JsonReport& json) {
  if (json.withMoves) {
    // A pair of names that stands once among the excommunicated nodes and
    // once among the new ones is a node that moved; in the new nodes' order.
    std::vector<const JsonReport::MoveTally*> moves;
    for (const JsonReport::MoveTally* tally : json.met)
      if (tally->fresh == 1 && tally->gone == 1) moves.push_back(tally);
    std::sort(moves.begin(), moves.end(), [](const auto* a, const auto* b) { return a->order < b->order; });
    std::string& moved = json.pending;
    moved += ",\"moved\":[";
    for (const JsonReport::MoveTally* move : moves) {
      if (move != moves.front()) moved += ',';
      moved += "{\"from\":";
      moved += move->from;
      moved += ",\"to\":";
      moved += move->to;
      moved += '}';
      if (moved.size() >= pendingLimit) passPending(json);
    }
    moved += ']';
  }
  json.pending += "}\n";
  passPending(json);
  if (heldWhole(json)) {
    const int fd = json.path.empty() ? STDOUT_FILENO : json.file.fd;
    for (const std::string& piece : json.held)
      if (!writeAll(fd, piece)) json.writeFailed = true;
  }
  if (json.path.empty()) return !json.writeFailed;
  return !json.writeFailed && commitReplaced(json.file);
}
