#include "unpack/members.h"

#include <algorithm>

#include "base/letter_case.h"
#include "nodelist/line.h"
#include "nodelist/nodediff.h"
#include "platform/files.h"

namespace {

// At most so many members are named in a reason.
constexpr size_t namedMembers = 10;

// A stem without the " (N)" or "(N)" (N of one to three digits) that a
// copy's name ends in.
std::string withoutCopySuffix(const std::string& stem) {
  if (stem.size() < 3 || stem.back() != ')') return stem;
  const size_t open = stem.rfind('(');
  const size_t digits = open == std::string::npos ? 0 : stem.size() - open - 2;
  if (digits < 1 || digits > 3 || stem.find_first_not_of("0123456789", open + 1) != stem.size() - 1) return stem;
  const size_t end = open > 0 && stem[open - 1] == ' ' ? open - 1 : open;
  return end == 0 ? stem : stem.substr(0, end);
}

}  // namespace

bool beginsAsNodelist(std::string_view head) {
  if (head.empty()) return false;
  const LineHead line = lineHead(head);
  const bool nodelistStart = head[0] == ';' || head[0] == ',' || (line.hasComma && isNodelistKeyword(line.keyword));
  if (!nodelistStart) return false;
  return std::none_of(head.begin(), head.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != 0x1A;
  });
}

// Whether a member's first bytes are a nodelist's, not a nodediff's.
bool isEditionHead(std::string_view head) { return beginsAsNodelist(head) && !isNodediff(head); }

bool chooseMember(const std::vector<ArchiveMember>& members, const std::string& archivePath, size_t& chosen,
                  std::string& reason, bool& noEdition) {
  if (members.empty()) {
    reason = "the archive holds no file";
    return false;
  }
  if (members.size() == 1) {
    chosen = 0;
    return true;
  }
  const std::string base = baseNameOf(archivePath);
  const size_t dot = base.rfind('.');
  const std::string stem = withoutCopySuffix(dot == std::string::npos ? base : base.substr(0, dot));
  const std::string extension = dot == std::string::npos ? "" : base.substr(dot + 1);
  std::vector<size_t> fitting;
  for (size_t k = 0; k < members.size(); ++k) {
    const std::string name = baseNameOf(members[k].name);
    if (extension.size() < 2 || name.size() != stem.size() + 4) continue;
    const char digit = name[stem.size() + 1];
    if (equalIgnoringCase(name.substr(0, stem.size()), stem) && name[stem.size()] == '.' && digit >= '0' &&
        digit <= '9' && equalIgnoringCase(name.substr(stem.size() + 2), extension.substr(extension.size() - 2)))
      fitting.push_back(k);
  }
  if (fitting.empty()) {
    for (size_t k = 0; k < members.size(); ++k)
      if (members[k].edition) fitting.push_back(k);
    noEdition =
        std::none_of(members.begin(), members.end(), [](const ArchiveMember& m) { return m.nodelistOrNodediff; });
    if (fitting.size() == 1) {
      chosen = fitting[0];
      return true;
    }
    fitting.clear();
  }
  if (!fitting.empty()) {
    size_t newest = fitting[0];
    bool shared = false;
    for (size_t k : fitting) {
      if (members[k].modified > members[newest].modified) {
        newest = k;
        shared = false;
      } else if (k != newest && members[k].modified == members[newest].modified) {
        shared = true;
      }
    }
    if (!shared) {
      chosen = newest;
      return true;
    }
  }
  reason = fitting.empty() ? "no member is the edition: " : "more than one member is the edition: ";
  for (size_t k = 0; k < members.size() && k < namedMembers; ++k) reason += (k ? ", " : "") + members[k].name;
  if (members.size() > namedMembers) reason += ", ...";
  return false;
}
