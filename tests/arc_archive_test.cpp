// ARC archives: the real one tqwNet kept, one of each method Debian's arc
// writes (made at test time, skipped where arc is missing), the methods it
// does not write made by hand, and archives made to hurt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "unpack/arc_archive.h"
#include "nodelist/edition.h"
#include "unpack/packed_edition.h"
#include "test_support.h"

namespace {

bool haveProgram(const char* path) { return std::filesystem::exists(path); }

// A member's header and bytes, as ARC writes one; method 1's header has no
// unpacked size.
std::string arcMember(int method, const std::string& name, const std::string& packed, const std::string& unpacked,
                      int crcOffset = 0) {
  std::string header = "\x1a";
  header += static_cast<char>(method);
  std::string field = name;
  field.resize(13, '\0');
  header += field;
  const auto put32 = [&](uint32_t value) {
    for (int k = 0; k < 4; ++k) header += static_cast<char>((value >> (8 * k)) & 0xFF);
  };
  const auto put16 = [&](uint16_t value) {
    header += static_cast<char>(value & 0xFF);
    header += static_cast<char>(value >> 8);
  };
  put32(static_cast<uint32_t>(packed.size()));
  put16(static_cast<uint16_t>((47 << 9) | (1 << 5) | 8));  // 2027-01-08
  put16(static_cast<uint16_t>(8 << 11));                   // 08:00:00
  put16(static_cast<uint16_t>(arcCrc(unpacked) + crcOffset));
  if (method != 1) put32(static_cast<uint32_t>(unpacked.size()));
  return header + packed;
}

const std::string arcEnd("\x1a\x00", 2);

Unpacking unpack(const std::string& archive, Unpacked& member, std::string& reason) {
  return unpackEditionHere(archive, "NODELIST.A08", member, reason);
}

// What nomarch makes of an archive, or "" where it is missing.
std::string nomarch(const TempDir& dir, const std::string& archive) {
  if (!haveProgram("/usr/bin/nomarch")) return "";
  writeFile(dir / "check.arc", archive);
  const std::string command = "cd " + dir.path + " && /usr/bin/nomarch -p check.arc > nomarch.out 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return readFile(dir / "nomarch.out");
}

const std::vector<std::string> edition =
    withCrc(";A Arc Nodelist for Friday, January 8, 2027 -- Day number 008",
            {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
             ",1,One_BBS,City,Carl_One,1-1-2,300,CM", ",2,Two_BBS,Town,Dora_Two,1-1-3,300"});

TEST(ArcArchives, TheRealOneHoldsTheFinalVersionOfItsDay) {
  const std::string shared = sharedNodelists();
  if (shared.empty()) GTEST_SKIP() << "no real editions here";
  Unpacked member;
  std::string reason;
  ASSERT_EQ(unpack(readFile(shared + "/packed/TQWNET.A02"), member, reason), Unpacking::Unpacked) << reason;
  EXPECT_EQ(member.bytes, readFile(shared + "/versions/TQW_20260102T182624_002.NL"));
  EXPECT_TRUE(member.dated);
  // Through the program, compared with the version before it.
  TempDir dir;
  std::filesystem::copy(shared + "/packed/TQWNET.A02", dir / "TQWNET.A02");
  std::filesystem::copy(shared + "/versions/TQW_20251230T164248_002.NL", dir / "OLD.NL");
  setFileTime(dir / "OLD.NL", 1'700'000'000);
  const ProgramRun run = runProgram({{"/1TQWNET.A02", "/2OLD.NL", "/Z1337", "/B"}, dir.path, "", ""});
  EXPECT_EQ(run.code, 0) << run.console;
  EXPECT_NE(readFile(dir / "ZELKA.RES").find("\xFE TQWNET.A02 (dated "), std::string::npos);
}

// Debian's arc stores a small file with "as", packs a short text of runs,
// crunches a long one (codes reach 12 bits and the table is cleared) and
// squashes with "aq": each unpacks to its file, as nomarch unpacks it.
TEST(ArcArchives, EachMethodArcWritesUnpacksToItsFile) {
  if (!haveProgram("/usr/bin/arc")) GTEST_SKIP() << "Debian's arc is not installed";
  TempDir dir;
  std::string big;
  // Built piece by piece: GCC 12 warns falsely (-Wrestrict) of "," +
  // std::to_string(k) + ... in one expression here.
  for (int k = 1; k < 4000; ++k) {
    big += ",";
    big += std::to_string(k) + ",Node_" + std::to_string(k) + "_BBS,Town_" + std::to_string(k * 7 % 50);
    big += ",Sysop_" + std::to_string(k) + ",1-555-" + std::to_string(1000 + k);
    big += ",300,CM,IBN:h" + std::to_string(k) + ".example\r\n";
  }
  const struct {
    const char* command;
    const char* stowage;  // as arc lists it
    std::string text;
  } cases[] = {
      {"as", "--", nodelistText(edition)},
      {"a", "Packed", "Zone,2,Z,S,O,-Unpublished-,300,CM\r\n" + std::string(300, ' ') + "x\x90\x90\x90\r\n"},
      {"a", "Crunched", nodelistText(edition) + big},
      {"aq", "Squashed", nodelistText(edition) + big},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir / "n.arc");
    writeFile(dir / "NODELIST.008", c.text);
    const std::string command = "cd " + dir.path + " && /usr/bin/arc " + c.command +
                                " n.arc NODELIST.008 > /dev/null && /usr/bin/arc v n.arc > list.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.command;
    ASSERT_NE(readFile(dir / "list.txt").find(c.stowage), std::string::npos) << readFile(dir / "list.txt");
    const std::string archive = readFile(dir / "n.arc");
    Unpacked member;
    std::string reason;
    ASSERT_EQ(unpack(archive, member, reason), Unpacking::Unpacked) << c.stowage << ": " << reason;
    EXPECT_EQ(member.bytes, c.text) << c.stowage;
    const std::string expected = nomarch(dir, archive);
    if (!expected.empty()) {
      EXPECT_EQ(member.bytes, expected) << c.stowage;
    }
  }
}

// Squeezed and the oldest stored form, which arc no longer writes: made by
// hand. The Huffman codes are read from each byte's lowest bit: "aab" is
// 0, 0, 10 and the end 11, the byte 0x34; nomarch agrees.
TEST(ArcArchives, SqueezedAndTheOldStoredFormUnpackByHand) {
  TempDir dir;
  const std::string tree("\x02\x00"
                         "\x9e\xff\x01\x00"   // node 0: 'a' (-98) and node 1
                         "\x9d\xff\xff\xfe",  // node 1: 'b' (-99) and the end (-257)
                         10);
  const std::string squeezed = arcMember(4, "AAB.TXT", tree + "\x34", "aab") + arcEnd;
  std::string bytes, reason;
  std::vector<ArcMember> members;
  ASSERT_TRUE(listArcMembers(squeezed, members, reason)) << reason;
  ASSERT_EQ(members.size(), 1u);
  ASSERT_TRUE(unpackArcMember(squeezed, members[0], bytes, reason)) << reason;
  EXPECT_EQ(bytes, "aab");
  const std::string byNomarch = nomarch(dir, squeezed);
  if (haveProgram("/usr/bin/nomarch")) {
    EXPECT_EQ(byNomarch, "aab");
  }

  const std::string text = nodelistText(edition);
  const std::string old = arcMember(1, "NODELIST.008", text, text) + arcEnd;
  Unpacked member;
  ASSERT_EQ(unpack(old, member, reason), Unpacking::Unpacked) << reason;
  EXPECT_EQ(member.bytes, text);
  EXPECT_TRUE(member.dated);
}

// Archives made to hurt are refused with a reason, through the program
// too, in time that grows with what they make.
TEST(ArcArchives, HostileArchivesAreRefusedWithAReason) {
  const std::string text = nodelistText(edition);
  std::string cut = arcMember(2, "NODELIST.008", text, text);
  cut.resize(cut.size() - 10);
  std::string bomb;
  for (size_t k = 0; k < 1'100'000; ++k) bomb += "\x90\xff";  // 254 more of the byte before, each pair
  const struct {
    const char* what;
    std::string archive;
    std::string reason;
  } cases[] = {
      {"a member past the end", cut, "it is damaged (member NODELIST.008 runs past the archive's end)"},
      {"a header cut short", std::string("\x1a\x02NODELIST.008\0", 15), "it is damaged (an ARC header is cut short)"},
      {"a CRC that differs", arcMember(2, "NODELIST.008", text, text, 1) + arcEnd,
       "member NODELIST.008 is damaged (CRC "},
      {"a method not read", arcMember(5, "NODELIST.008", text, text) + arcEnd,
       "it uses ARC method 5, which ZELKA does not unpack"},
      {"a tree pointing outside itself", arcMember(4, "NODELIST.008", std::string("\x01\x00\x05\x00\x00\x00", 6), "x") + arcEnd,
       "it is damaged (its Huffman tree is no tree)"},
      {"an LZW code out of range", arcMember(9, "NODELIST.008", std::string("\x41\xff\xff\xff\xff\xff\xff", 7), "A") + arcEnd,
       "it is damaged (an LZW code out of range)"},
      {"a member past 256 MiB", arcMember(3, "NODELIST.008", "x" + bomb, "") + arcEnd,
       "its edition is larger than 256 MiB"},
  };
  for (const auto& c : cases) {
    Unpacked member;
    std::string reason;
    EXPECT_EQ(unpack(c.archive, member, reason), Unpacking::Failed) << c.what;
    EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.what;
  }
  // Through the program: the file's name and the reason, exit 3.
  TempDir dir;
  writeFile(dir / "NODELIST.A08", cases[2].archive);
  writeFile(dir / "OLD.NL", text);
  const ProgramRun run = runProgram({{"/1NODELIST.A08", "/2OLD.NL", "/Z2", "/B"}, dir.path, "", ""});
  EXPECT_EQ(run.code, 3) << run.console;
  EXPECT_NE(run.console.find("Cannot unpack nodelist file " + dir / "NODELIST.A08" + ": member NODELIST.008 is "
                                                                                   "damaged (CRC "),
            std::string::npos)
      << run.console;
}

}  // namespace
