#include "nodelist/nodediff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nodelist/edition.h"

namespace {

// The lines of a text one after the other, without their line ends; a last
// line without one counts when it holds anything.
struct LineCursor {
  std::string_view text;
  size_t at = 0;      // where the next line starts
  size_t passed = 0;  // lines passed

  // The next line, and whether it ended in CR LF as distributed; false at
  // the end of the text.
  bool next(std::string_view& line, bool& crLf) {
    if (at >= text.size()) return false;
    const void* found = std::memchr(text.data() + at, '\n', text.size() - at);
    const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : text.size();
    line = text.substr(at, end - at);
    crLf = found && !line.empty() && line.back() == '\r';
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    ++passed;
    return true;
  }
};

// An edit command: its letter and count; false when the line is none.
bool readCommand(std::string_view line, char& letter, size_t& count) {
  if (line.size() < 2 || (line[0] != 'A' && line[0] != 'C' && line[0] != 'D')) return false;
  count = 0;
  for (size_t k = 1; k < line.size(); ++k) {
    if (line[k] < '0' || line[k] > '9' || count > 100'000'000) return false;
    count = count * 10 + static_cast<size_t>(line[k] - '0');
  }
  letter = line[0];
  return true;
}

void appendLine(std::string& text, std::string_view line) {
  text.insert(text.end(), line.begin(), line.end());
  text.push_back('\r');
  text.push_back('\n');
}

enum class Take { Taken, TextEnded, TooLarge };

// Takes the next `count` lines of the cursor, copying them to `rebuilt`
// when asked: lines that end in CR LF go across as they stand, in runs.
// TooLarge: the rebuilt edition would pass the largest edition a run reads,
// found before it grows past it.
Take takeLines(LineCursor& cursor, size_t count, std::string* rebuilt) {
  // The start of lines that go across as they stand; past the end once the
  // last line, which had no line end, is taken.
  size_t run = std::min(cursor.at, cursor.text.size());
  const auto copyRun = [&](size_t end, std::string_view line, bool ended) {
    const size_t adding = end - run + (ended ? line.size() + 2 : 0);
    if (rebuilt->size() + adding > largestEdition) return false;
    rebuilt->insert(rebuilt->end(), cursor.text.data() + run, cursor.text.data() + end);
    if (ended) appendLine(*rebuilt, line);
    return true;
  };
  std::string_view line;
  bool crLf = false;
  for (size_t n = 0; n < count; ++n) {
    const size_t start = cursor.at;
    if (!cursor.next(line, crLf)) return Take::TextEnded;
    if (!rebuilt || crLf) continue;
    if (!copyRun(start, line, true)) return Take::TooLarge;
    run = std::min(cursor.at, cursor.text.size());
  }
  if (rebuilt && !copyRun(std::min(cursor.at, cursor.text.size()), {}, false)) return Take::TooLarge;
  return Take::Taken;
}

}  // namespace

std::vector<std::string_view> nodediffLines(std::string_view text) {
  LineCursor cursor{text.substr(0, text.find('\x1a'))};
  std::vector<std::string_view> lines;
  std::string_view line;
  bool crLf = false;
  while (cursor.next(line, crLf)) lines.push_back(line);
  return lines;
}

bool isNodediff(std::string_view text) {
  // Its first line and as much of the second as a command takes tell, up
  // to a Ctrl-Z: the rest of the text is not looked through.
  const size_t lineFeed = text.find('\n');
  if (lineFeed == std::string_view::npos) return false;
  text = text.substr(0, lineFeed + 1 + 13);
  text = text.substr(0, text.find('\x1a'));
  const size_t firstEnd = text.find('\n');
  if (firstEnd == std::string_view::npos) return false;
  std::string_view second = text.substr(firstEnd + 1);
  second = second.substr(0, second.find('\n'));
  // No command is longer, its CR included.
  if (second.size() > 12) return false;
  if (!second.empty() && second.back() == '\r') second.remove_suffix(1);
  char letter;
  size_t count;
  return readCommand(second, letter, count);
}

Rebuilding rebuildFromNodediff(std::string_view nodediff, std::string_view older, std::string& rebuilt,
                               std::string& reason) {
  // Each text up to its Ctrl-Z.
  const std::string_view scriptText = nodediff.substr(0, nodediff.find('\x1a'));
  const std::string_view oldText = older.substr(0, older.find('\x1a'));
  LineCursor script{scriptText}, old{oldText};
  std::string_view scriptHead, oldHead, line;
  bool crLf;
  if (!script.next(scriptHead, crLf) || !old.next(oldHead, crLf) || scriptHead != oldHead)
    return Rebuilding::OtherEdition;
  old = LineCursor{oldText};  // the commands apply to the first line too
  rebuilt.clear();
  rebuilt.reserve(std::min<size_t>(oldText.size() + scriptText.size(), largestEdition) + 1);
  while (script.next(line, crLf)) {
    const std::string at = "line " + std::to_string(script.passed);
    char letter;
    size_t count;
    if (!readCommand(line, letter, count)) {
      reason = at + " is no edit command";
      return Rebuilding::Damaged;
    }
    const Take take =
        letter == 'A' ? takeLines(script, count, &rebuilt) : takeLines(old, count, letter == 'C' ? &rebuilt : nullptr);
    if (take == Take::TooLarge) {
      reason = "the nodelist it makes is larger than 256 MiB";
      return Rebuilding::Damaged;
    }
    if (take == Take::TextEnded) {
      reason = at + (letter == 'A' ? " adds more lines than the nodediff holds"
                                   : " runs past the end of the older nodelist");
      return Rebuilding::Damaged;
    }
  }
  const size_t taken = old.passed;
  while (old.next(line, crLf)) {
  }
  if (old.passed != taken) {
    reason = "it leaves " + std::to_string(old.passed - taken) + " lines of the older nodelist unread";
    return Rebuilding::Damaged;
  }
  rebuilt.push_back('\x1a');
  return Rebuilding::Rebuilt;
}

bool rebuiltSound(const CrcCheck& made, bool olderStatesCrc, std::string& reason) {
  if (!made.stated && olderStatesCrc) {
    reason = "the edition it makes states no CRC";
    return false;
  }
  if (made.passes()) return true;
  char text[96];
  std::snprintf(text, sizeof text, "the rebuilt nodelist fails its CRC check (%05u computed, %05u stated)",
                static_cast<unsigned>(made.computed), static_cast<unsigned>(made.statedValue));
  reason = text;
  return false;
}
