#include "nodelist/nodediff.h"

#include <string_view>

namespace {

// The text of an edition up to its Ctrl-Z, cut into lines without their
// line ends; a last line without one counts when it holds anything.
std::vector<std::string> linesOf(const EditionSource& source) {
  std::vector<std::string> lines;
  EditionReader reader(source, ReadPattern::WholeFile);
  std::string line;
  bool ended = false;
  for (uint64_t offset = 0; offset < source.length && !ended;) {
    if (offset < reader.blockStart || offset >= reader.blockStart + reader.blockLength) {
      if (!loadBytesAt(reader, offset)) break;
    }
    const std::string_view block(reader.data + (offset - reader.blockStart),
                                 static_cast<size_t>(reader.blockStart + reader.blockLength - offset));
    size_t k = 0;
    while (k < block.size()) {
      const size_t stop = block.find_first_of(std::string_view("\n\x1a", 2), k);
      if (stop == std::string_view::npos) {
        line.append(block.substr(k));
        k = block.size();
        break;
      }
      line.append(block.substr(k, stop - k));
      k = stop + 1;
      if (block[stop] == '\x1a') {
        ended = true;
        break;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    }
    offset += block.size();
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// An edit command: its letter and count; false when the line is none.
bool readCommand(const std::string& line, char& letter, size_t& count) {
  if (line.size() < 2 || (line[0] != 'A' && line[0] != 'C' && line[0] != 'D')) return false;
  count = 0;
  for (size_t k = 1; k < line.size(); ++k) {
    if (line[k] < '0' || line[k] > '9' || count > 100'000'000) return false;
    count = count * 10 + static_cast<size_t>(line[k] - '0');
  }
  letter = line[0];
  return true;
}

void appendLine(std::vector<char>& text, const std::string& line) {
  text.insert(text.end(), line.begin(), line.end());
  text.push_back('\r');
  text.push_back('\n');
}

}  // namespace

bool isNodediff(const EditionSource& source) {
  // The second line, read no further than a command could reach: a first
  // line of any length keeps memory bounded.
  constexpr size_t longestCommand = 12;
  EditionReader reader(source, ReadPattern::WholeFile);
  std::string second;
  bool inFirst = true;
  bool ended = false;  // the second line, or the text, has ended
  for (uint64_t offset = 0; offset < source.length && !ended;) {
    if (offset < reader.blockStart || offset >= reader.blockStart + reader.blockLength) {
      if (!loadBytesAt(reader, offset)) break;
    }
    const std::string_view block(reader.data + (offset - reader.blockStart),
                                 static_cast<size_t>(reader.blockStart + reader.blockLength - offset));
    for (char c : block) {
      if (c == '\x1a' || (!inFirst && c == '\n')) {
        ended = true;
        break;
      }
      if (inFirst) {
        inFirst = c != '\n';
        continue;
      }
      second += c;
      if (second.size() > longestCommand) return false;
    }
    offset += block.size();
  }
  if (!second.empty() && second.back() == '\r') second.pop_back();
  char letter;
  size_t count;
  return readCommand(second, letter, count);
}

Rebuilding rebuildFromNodediff(const EditionSource& nodediff, const EditionSource& older, std::vector<char>& rebuilt,
                               std::string& reason) {
  const std::vector<std::string> script = linesOf(nodediff);
  const std::vector<std::string> old = linesOf(older);
  if (script.empty() || old.empty() || script[0] != old[0]) return Rebuilding::OtherEdition;
  rebuilt.clear();
  size_t next = 0;  // the next line of the older edition
  for (size_t k = 1; k < script.size(); ++k) {
    char letter;
    size_t count;
    if (!readCommand(script[k], letter, count)) {
      reason = "line " + std::to_string(k + 1) + " is no edit command";
      return Rebuilding::Damaged;
    }
    if (letter == 'A') {
      if (count > script.size() - k - 1) {
        reason = "line " + std::to_string(k + 1) + " adds more lines than the nodediff holds";
        return Rebuilding::Damaged;
      }
      for (size_t n = 0; n < count; ++n) appendLine(rebuilt, script[k + 1 + n]);
      k += count;
      continue;
    }
    if (count > old.size() - next) {
      reason = "line " + std::to_string(k + 1) + " runs past the end of the older nodelist";
      return Rebuilding::Damaged;
    }
    if (letter == 'C')
      for (size_t n = 0; n < count; ++n) appendLine(rebuilt, old[next + n]);
    next += count;
  }
  if (next != old.size()) {
    reason = "it leaves " + std::to_string(old.size() - next) + " lines of the older nodelist unread";
    return Rebuilding::Damaged;
  }
  rebuilt.push_back('\x1a');
  return Rebuilding::Rebuilt;
}
