#include "nodelist/changed_line.h"

#include <string>
#include <vector>

#include "base/letter_case.h"

namespace {

bool isWordByte(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 0x80;
}

// The particles of names, which two people share without being one:
// "Michiel_van_der_Vlist" and "Kees_van_Eeten".
bool isNameParticle(std::string_view word) {
  static constexpr std::string_view particles[] = {"VAN", "VON", "DER", "DEN", "DEL", "DELLA", "DES",
                                                   "DAS", "DOS", "TEN", "TER", "BIN", "IBN"};
  for (std::string_view particle : particles)
    if (word == particle) return true;
  return false;
}

// Calls `take` with each word of the texts, upper-cased, but the name
// particles.
template <typename Take>
void forEachWord(std::initializer_list<std::string_view> texts, Take take) {
  for (std::string_view text : texts) {
    size_t k = 0;
    while (k < text.size()) {
      if (!isWordByte(text[k])) {
        ++k;
        continue;
      }
      size_t end = k;
      while (end < text.size() && isWordByte(text[end])) ++end;
      if (end - k >= 3) {
        std::string word = upperCased(std::string(text.substr(k, end - k)));
        if (!isNameParticle(word)) take(std::move(word));
      }
      k = end;
    }
  }
}

// A phone that tells a system: digits and "-" alone (a leading "+"
// allowed), with a digit other than 0. "-Unpublished-", "Unpublished",
// "000-000-0000" and "xx-xx" are written for many systems alike.
bool isPublishedNumber(std::string_view phone) {
  if (phone.starts_with('+')) phone.remove_prefix(1);
  bool digit = false;
  for (const char c : phone) {
    if (c != '-' && (c < '0' || c > '9')) return false;
    digit = digit || (c >= '1' && c <= '9');
  }
  return digit;
}

bool samePublishedPhone(std::string_view older, std::string_view newer) {
  return older == newer && isPublishedNumber(older);
}

}  // namespace

bool shareWord(std::initializer_list<std::string_view> one, std::initializer_list<std::string_view> other) {
  std::vector<std::string> words;
  forEachWord(one, [&](std::string word) { words.push_back(std::move(word)); });
  bool shared = false;
  forEachWord(other, [&](const std::string& word) {
    for (const std::string& known : words) shared = shared || known == word;
  });
  return shared;
}

// A name kept, ignoring case, is shared whatever its words: "Al" is
// still "AL".
bool isReassigned(const LineFields& older, const LineFields& newer) {
  if (older.coordinator || newer.coordinator) return false;
  const std::string_view olderName = older.field(systemField), newerName = newer.field(systemField);
  const std::string_view olderSysop = older.field(sysopField), newerSysop = newer.field(sysopField);
  if (equalIgnoringCase(olderName, newerName) || equalIgnoringCase(olderSysop, newerSysop)) return false;
  return !shareWord({olderName, olderSysop}, {newerName, newerSysop}) &&
         !samePublishedPhone(older.field(phoneField), newer.field(phoneField));
}

bool isCoordinatorChange(const LineFields& older, const LineFields& newer) {
  const std::string_view olderSysop = older.field(sysopField), newerSysop = newer.field(sysopField);
  return (older.coordinator || newer.coordinator) && !equalIgnoringCase(olderSysop, newerSysop) &&
         !shareWord({olderSysop}, {newerSysop});
}
