// The CRC an edition states in its first line and the one its text has.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "nodelist/edition_crc.h"
#include "test_support.h"

namespace {

TEST(EditionCrc, IsTheCrcOfXmodem) {
  EXPECT_EQ(crc16(0, "123456789"), 0x31C3);  // the standard check value
  EXPECT_EQ(crc16(crc16(0, "1234"), "56789"), 0x31C3);
  EXPECT_EQ(crc16(0, ""), 0);
}

// Any run of bytes, carried on from any register, as the definition takes
// them one bit at a time: by the tables, and by crc16 (which takes long
// runs by carry-less multiplication where the processor has it), around
// every length where a way changes.
TEST(EditionCrc, TakesAnyRunOfBytesAsTheDefinitionDoes) {
  std::mt19937 random(352);
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 255u, 256u, 257u, 271u, 272u, 273u, 1000u, 65536u + 5}) {
    for (const uint16_t carried : {uint16_t{0}, uint16_t{0xFFFF}, static_cast<uint16_t>(random())}) {
      std::string bytes(length, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      uint16_t expected = carried;
      for (char c : bytes) {
        expected = static_cast<uint16_t>(expected ^ (static_cast<unsigned char>(c) << 8));
        for (int bit = 0; bit < 8; ++bit)
          expected = static_cast<uint16_t>(expected & 0x8000 ? (expected << 1) ^ 0x1021 : expected << 1);
      }
      EXPECT_EQ(crc16(carried, bytes), expected) << length << " " << carried;
      EXPECT_EQ(crc16Tables(carried, bytes), expected) << length << " " << carried;
    }
  }
}

TEST(EditionCrc, AFirstLineStatesItAfterAColon) {
  const struct {
    const char* line;
    bool stated;
    uint32_t value;
  } cases[] = {
      {";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number 003 : 02616", true, 2616},
      {";A Nodelist -- Day number 003 :02616\r\n", true, 2616},
      {";A Nodelist -- Day number 003 :   7\n", true, 7},
      {";A Nodelist : 99999", true, 99999},
      {";A Nodelist : 123456", false, 0},
      {";A Nodelist -- Day number 003", false, 0},
      {";A Nodelist : 02616 ", false, 0},
      {";A Nodelist : 0x616", false, 0},
      {"02616", false, 0},
      {"", false, 0},
      {"Host,3,Net_Three,City,Sysop,-Unpublished-,300,ITN:60177", false, 0},
      {":02616", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t value = 0;
    EXPECT_EQ(statedCrc(c.line, value), c.stated) << c.line;
    if (c.stated) {
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
}

CrcCheck checkText(const std::string& text) { return checkEditionCrc(text); }

TEST(EditionCrc, CountsEveryLineEndAsCrLfUpToTheCtrlZ) {
  const std::string body = "Zone,1,Z\r\n,1,Alpha\r\n";
  const uint16_t crc = crc16(0, body);
  const CrcCheck withCrLf = checkText(";A Head : " + std::to_string(crc) + "\r\n" + body + "\x1a");
  EXPECT_TRUE(withCrLf.stated);
  EXPECT_EQ(withCrLf.computed, crc);
  EXPECT_TRUE(withCrLf.passes());
  // The same edition kept with LF line ends, and with bytes after its end.
  EXPECT_EQ(checkText(";A Head : 1\nZone,1,Z\n,1,Alpha\n\x1a,2,After").computed, crc);
  EXPECT_EQ(checkText(";A Head : 1\nZone,1,Z\n,1,Alpha\n").computed, crc);
  EXPECT_FALSE(checkText(";A Head : 1\nZone,1,Z\n,1,Alpha\n").passes());
  // A carriage return that ends no line is a byte of its own.
  EXPECT_EQ(checkText(";A Head : 1\r\nA\rB\r\n").computed, crc16(0, "A\rB\r\n"));
  // A first line that states none is not checked.
  EXPECT_FALSE(checkText(";A Head without a CRC\r\n" + body).stated);
  EXPECT_TRUE(checkText(";A Head without a CRC\r\n" + body).passes());
}

// Texts that differ tell apart: every text of a length from 0 to 200 (so
// that each falls at every place of the hash's 32- and 8-byte steps), and
// each with one byte changed anywhere, or one byte more, has an identity
// of its own; the same text has the same one.
TEST(EditionCrc, EveryTextThatDiffersHasAnIdentityOfItsOwn) {
  std::mt19937 random(64);
  std::set<uint64_t> seen;
  size_t texts = 0;
  for (size_t length = 0; length <= 200; ++length) {
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    EXPECT_EQ(editionIdentity(text), editionIdentity(std::string(text))) << length;
    seen.insert(editionIdentity(text));
    ++texts;
    seen.insert(editionIdentity(text + std::string(1, '\0')));
    ++texts;
    for (size_t at = 0; at < length; ++at) {
      std::string changed = text;
      changed[at] = static_cast<char>(changed[at] ^ 1);
      seen.insert(editionIdentity(changed));
      ++texts;
    }
  }
  EXPECT_EQ(seen.size(), texts);
}

// Lines of every length, LF and CR LF mixed, so that line ends fall at
// every place of the sixteen-byte blocks the CRC takes at once, and a CR
// ends one block where its LF begins the next: the text counts as its copy
// with CR LF throughout, and the edition's identity is that copy's.
TEST(EditionCrc, ABareLineFeedCountsAsCrLfWhereverItFalls) {
  std::mt19937 random(2027);
  for (int round = 0; round < 200; ++round) {
    std::string mixed, crLf;
    const int lines = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < lines; ++k) {
      const std::string line(random() % 40, static_cast<char>('a' + random() % 26));
      const bool bare = random() % 2 != 0;
      mixed += line + (bare ? "\n" : "\r\n");
      crLf += line + "\r\n";
    }
    EXPECT_EQ(checkText(";A Head : 1\n" + mixed).computed, crc16(0, crLf)) << mixed;
    EXPECT_EQ(editionIdentity(";A Head : 1\r\n" + mixed), editionIdentity(";A Head : 1\r\n" + crLf)) << mixed;
  }
  // An empty line right after the first, and a lone CR, stay as they are.
  EXPECT_EQ(checkText(";A Head : 1\n\nA\rB\n").computed, crc16(0, "\r\nA\rB\r\n"));
}

// Only the end of a first line states a CRC, however long the line.
TEST(EditionCrc, AFirstLineOfAnyLengthStatesItAtItsEnd) {
  const std::string body = "Zone,1,Z\r\n,1,Alpha\r\n";
  const CrcCheck check = checkText(";A " + std::string(300'000, 'x') + " : 12345\r\n" + body + "\x1a");
  EXPECT_TRUE(check.stated);
  EXPECT_EQ(check.statedValue, 12345u);
  EXPECT_EQ(check.computed, crc16(0, body));
  EXPECT_FALSE(checkText(";A first line alone : 12345").passes());
}

TEST(EditionCrc, TheRealEditionsPassTheirChecks) {
  const std::string shared = sharedNodelists();
  if (shared.empty()) GTEST_SKIP() << "no real editions here";
  for (const char* name : {"TQW_20190828T122536_242.NL", "TQW_20221201T144719_336.NL", "TQW_20221206T091739_343.NL",
                           "packed/TQW_20260514T065142_135.NL", "packed/TQW_20260821T123708_233.NL"}) {
    const CrcCheck check = checkEditionCrc(readFile(shared + "/" + name));
    EXPECT_TRUE(check.stated) << name;
    EXPECT_EQ(check.computed, check.statedValue) << name;
  }
}

// A bare or packed edition that fails is compared all the same, with a
// warning once its Processing line and its progress are done.
TEST(EditionCrc, AFailedCheckIsAWarningAndTheRunGoesOn) {
  TempDir dir;
  writeEditionPair(dir, {";A Newer : 00001", "Zone,2,Z", ",1,Alpha"}, {";A Older : 00002", "Zone,2,Z", ",1,Alpha"});
  const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"}, dir.path, "", ""});
  EXPECT_EQ(result.code, 0);
  const uint16_t crc = crc16(0, "Zone,2,Z\r\n,1,Alpha\r\n");
  char warnings[256];
  std::snprintf(warnings, sizeof warnings,
                "ZELKA started\nProcessing NEW.NL\n"
                "Warning! Nodelist file NEW.NL fails its CRC check: %05u computed, 00001 stated\n"
                "Processing OLD.NL\n"
                "Warning! Nodelist file OLD.NL fails its CRC check: %05u computed, 00002 stated\n"
                "Looking for new nodes",
                static_cast<unsigned>(crc), static_cast<unsigned>(crc));
  EXPECT_NE(result.console.find(warnings), std::string::npos) << result.console;
  EXPECT_NE(readFile(dir / "ZELKA.RES").find("Brief Report"), std::string::npos);
}

// A net segment begins with its Host line, which may end in a port: no CRC
// is stated there, and none is checked.
// "/C", in any letter case: the first edition that fails, the older probed
// first, ends the run before the report is made; editions that pass, or
// state no CRC, compare as ever.
TEST(EditionCrc, WithCAFailedCheckEndsTheRunBeforeTheReport) {
  const std::string body = "Zone,2,Z\r\n,1,Alpha\r\n";
  char good[64];
  std::snprintf(good, sizeof good, ";A Good : %05u", static_cast<unsigned>(crc16(0, body)));
  const struct {
    const char* what;
    std::string newerHead, olderHead;
    std::string failing;  // the name in the message; none: the run completes
  } cases[] = {
      {"the older fails", good, ";A Older : 00002", "OLD.NL"},
      {"both fail: the older is probed first", ";A Newer : 00001", ";A Older : 00002", "OLD.NL"},
      {"the newer fails", ";A Newer : 00001", good, "NEW.NL"},
      {"both pass", good, good, ""},
      {"neither states one", ";A Newer", ";A Older", ""},
  };
  for (const char* key : {"/C", "/c"}) {
    for (const auto& c : cases) {
      TempDir dir;
      writeEditionPair(dir, {c.newerHead, "Zone,2,Z", ",1,Alpha"}, {c.olderHead, "Zone,2,Z", ",1,Alpha"});
      const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", key}, dir.path, "", ""});
      if (c.failing.empty()) {
        EXPECT_EQ(result.code, 0) << c.what << "\n" << result.console;
        continue;
      }
      char message[128];
      std::snprintf(message, sizeof message, "Nodelist file %s fails its CRC check: %05u computed, ",
                    c.failing.c_str(), static_cast<unsigned>(crc16(0, body)));
      EXPECT_EQ(result.code, 3) << c.what;
      EXPECT_NE(result.console.find(std::string("\n") + message), std::string::npos) << c.what << "\n" << result.console;
      EXPECT_EQ(result.console.find("ZELKA started"), std::string::npos) << c.what;
      EXPECT_FALSE(fileExists(dir / "ZELKA.RES")) << c.what;
    }
  }
  // A real edition cut short, as a broken download leaves it.
  const std::string shared = sharedNodelists();
  if (shared.empty()) return;
  TempDir dir;
  const std::string whole = readFile(shared + "/packed/TQW_20260522T123709_142.NL");
  writeFile(dir / "NEW.NL", whole.substr(0, 25000));
  writeFile(dir / "OLD.NL", readFile(shared + "/packed/TQW_20260514T065142_135.NL"));
  setFileTime(dir / "NEW.NL", 1'000'086'400);
  setFileTime(dir / "OLD.NL", 1'000'000'000);
  const ProgramRun cut = runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z1337", "/B", "/C"}, dir.path, "", ""});
  EXPECT_EQ(cut.code, 3) << cut.console;
  EXPECT_NE(cut.console.find("\nNodelist file NEW.NL fails its CRC check: "), std::string::npos) << cut.console;
  EXPECT_FALSE(fileExists(dir / "ZELKA.RES"));
}

TEST(EditionCrc, ADataLineEndingInAPortStatesNoCrc) {
  TempDir dir;
  writeEditionPair(dir, {"Host,5,Net_Five,City,Ann,-Unpublished-,300,ITN:60177", ",1,Alpha,City,Bob,1-555,300,CM"},
                   {"Host,5,Net_Five,City,Ann,-Unpublished-,300,ITN:60176", ",1,Alpha,City,Bob,1-555,300,CM"});
  const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/N5", "/B"}, dir.path, "", ""});
  EXPECT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(result.console.find("CRC"), std::string::npos) << result.console;
}

}  // namespace
