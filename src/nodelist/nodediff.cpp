#include "nodelist/nodediff.h"

#include "nodelist/mapped_window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace {

// The text of an edition up to its Ctrl-Z: the bytes in memory, or the
// file's mapped whole into `window` (read into `storage` where it cannot
// be mapped); false on a read error.
struct WholeText {
  MappedWindow window;
  std::vector<char> storage;
  std::string_view text;
  ~WholeText() { unmapWindow(window); }
};

bool textOf(const EditionSource& source, WholeText& whole) {
  if (source.inMemory) {
    whole.text = std::string_view(source.bytes.data(), source.bytes.size());
  } else if (source.length > 0 &&
             mapWindow(whole.window, source.fd, 0, static_cast<size_t>(source.length), source.path.c_str(), true)) {
    whole.text = std::string_view(whole.window.start, whole.window.length);
  } else {
    std::vector<char>& storage = whole.storage;
    storage.resize(source.length);
    for (size_t done = 0; done < storage.size();) {
      const ssize_t n = pread(source.fd, storage.data() + done, storage.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) {
        storage.resize(done);
        break;
      }
      done += static_cast<size_t>(n);
    }
    whole.text = std::string_view(storage.data(), storage.size());
  }
  whole.text = whole.text.substr(0, whole.text.find('\x1a'));
  return true;
}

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

void appendLine(EditionBytes& text, std::string_view line) {
  text.insert(text.end(), line.begin(), line.end());
  text.push_back('\r');
  text.push_back('\n');
}

// Takes the next `count` lines of the cursor, copying them to `rebuilt`
// when asked: lines that end in CR LF go across as they stand, in runs.
// False when the text ends first.
bool takeLines(LineCursor& cursor, size_t count, EditionBytes* rebuilt) {
  // The start of lines that go across as they stand; past the end once the
  // last line, which had no line end, is taken.
  size_t run = std::min(cursor.at, cursor.text.size());
  std::string_view line;
  bool crLf = false;
  for (size_t n = 0; n < count; ++n) {
    const size_t start = cursor.at;
    if (!cursor.next(line, crLf)) return false;
    if (!rebuilt || crLf) continue;
    rebuilt->insert(rebuilt->end(), cursor.text.data() + run, cursor.text.data() + start);
    appendLine(*rebuilt, line);
    run = std::min(cursor.at, cursor.text.size());
  }
  if (rebuilt)
    rebuilt->insert(rebuilt->end(), cursor.text.data() + run,
                    cursor.text.data() + std::min(cursor.at, cursor.text.size()));
  return true;
}

}  // namespace

bool isNodediff(const EditionSource& source) {
  // The second line, read no further than a command could reach: a first
  // line of any length keeps memory bounded.
  constexpr size_t longestCommand = 12;
  std::string second;
  bool inFirst = true;
  bool tooLong = false;
  forEachBlock(source, ReadPattern::WholeFile, [&](std::string_view block) {
    for (char c : block) {
      // The second line, or the text, has ended.
      if (c == '\x1a' || (!inFirst && c == '\n')) return false;
      if (inFirst) {
        inFirst = c != '\n';
        continue;
      }
      second += c;
      if (second.size() > longestCommand) {
        tooLong = true;
        return false;
      }
    }
    return true;
  });
  if (tooLong) return false;
  if (!second.empty() && second.back() == '\r') second.pop_back();
  char letter;
  size_t count;
  return readCommand(second, letter, count);
}

Rebuilding rebuildFromNodediff(const EditionSource& nodediff, const EditionSource& older, EditionBytes& rebuilt,
                               std::string& reason) {
  WholeText scriptWhole, oldWhole;
  if (!textOf(nodediff, scriptWhole) || !textOf(older, oldWhole)) {
    reason = "it cannot be read";
    return Rebuilding::Damaged;
  }
  LineCursor script{scriptWhole.text}, old{oldWhole.text};
  std::string_view scriptHead, oldHead, line;
  bool crLf;
  if (!script.next(scriptHead, crLf) || !old.next(oldHead, crLf) || scriptHead != oldHead)
    return Rebuilding::OtherEdition;
  old = LineCursor{oldWhole.text};  // the commands apply to the first line too
  rebuilt.clear();
  rebuilt.reserve(oldWhole.text.size() + scriptWhole.text.size() + 1);
  while (script.next(line, crLf)) {
    const std::string at = "line " + std::to_string(script.passed);
    char letter;
    size_t count;
    if (!readCommand(line, letter, count)) {
      reason = at + " is no edit command";
      return Rebuilding::Damaged;
    }
    if (letter == 'A' && !takeLines(script, count, &rebuilt)) {
      reason = at + " adds more lines than the nodediff holds";
      return Rebuilding::Damaged;
    }
    if (letter != 'A' && !takeLines(old, count, letter == 'C' ? &rebuilt : nullptr)) {
      reason = at + " runs past the end of the older nodelist";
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
