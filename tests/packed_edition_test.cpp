// Editions straight out of their archives: every family of format the
// tests can make, the choice of the member, and the faults.
#include <archive.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "test_support.h"
#include "unpack/unpacker.h"

namespace {

const std::string newerText = nodelistText({
    ";A Invented Nodelist for Friday, December 18, 2026 -- Day number 352",
    "Zone,7,Zone_Seven,Harbour_Town,Ida_Marsh,-Unpublished-,300,CM",
    "Host,70,Net_Seventy,Harbour_Town,Ida_Marsh,-Unpublished-,300,CM",
    ",1,Lantern_House,Harbour_Town,Otto_Brisk,7-555-0001,9600,CM,XA",
    ",2,Salt_Cellar,Harbour_Town,Nell_Garrow,7-555-0002,9600,CM",
    "Hub,10,Bell_Tower,Harbour_Town,Rafe_Lind,7-555-0010,9600,CM",
    ",11,Driftwood,Cove,Una_Pell,7-555-0011,9600,CM",
});
const std::string olderText = nodelistText({
    ";A Invented Nodelist for Friday, December 11, 2026 -- Day number 345",
    "Zone,7,Zone_Seven,Harbour_Town,Ida_Marsh,-Unpublished-,300,CM",
    "Host,70,Net_Seventy,Harbour_Town,Ida_Marsh,-Unpublished-,300,CM",
    ",1,Lantern_House,Harbour_Town,Otto_Brisk,7-555-0001,2400,CM",
    ",3,Old_Quay,Harbour_Town,Bram_Hale,7-555-0003,9600,CM",
    "Hub,10,Bell_Tower,Harbour_Town,Rafe_Lind,7-555-0010,9600,CM",
    ",2,Salt_Cellar,Harbour_Town,Nell_Garrow,7-555-0002,9600,CM",
});
constexpr time_t newerDate = 1'000'086'400;
constexpr time_t olderDate = 1'000'000'000;

// A folder with the older edition bare and last week's report.
struct Folder {
  TempDir dir;
  Folder() {
    writeFile(dir / "OLD.NL", olderText);
    setFileTime(dir / "OLD.NL", olderDate);
    writeFile(dir / "ZELKA.RES", "last week's report\r\n");
  }
  ProgramRun compare(const std::string& newer, size_t memoryLimit = 0) {
    return runProgram({{"/1" + newer, "/2OLD.NL", "/Z7", "/B", "/D"}, dir.path, "", "", memoryLimit});
  }
  std::string report() const { return readFile(dir / "ZELKA.RES"); }
};

std::string bareReport() {
  Folder bare;
  writeFile(bare.dir / "NEW.NL", newerText);
  setFileTime(bare.dir / "NEW.NL", newerDate);
  EXPECT_EQ(bare.compare("NEW.NL").code, 0);
  return bare.report();
}

// Content, not the name, tells a packed edition: each packed NEW.NL must
// give the report of the bare NEW.NL, with the date of its member.
TEST(PackedEditions, EveryFamilyGivesTheReportOfTheBareEdition) {
  const std::string expected = bareReport();
  ASSERT_NE(expected.find("Old Entry: ,1,Lantern_House"), std::string::npos);
  const Packing packings[] = {
      {"zip", archive_write_set_format_zip, nullptr},
      {"7z", archive_write_set_format_7zip, nullptr},
      {"tar", archive_write_set_format_pax_restricted, nullptr},
      {"tar.gz", archive_write_set_format_pax_restricted, archive_write_add_filter_gzip},
      {"tar.bz2", archive_write_set_format_ustar, archive_write_add_filter_bzip2},
      {"tar.xz", archive_write_set_format_gnutar, archive_write_add_filter_xz},
      {"tar.zst", archive_write_set_format_ustar, archive_write_add_filter_zstd},
      {"cpio.lz4", archive_write_set_format_cpio_newc, archive_write_add_filter_lz4},
      {"ar", archive_write_set_format_ar_bsd, nullptr},
      {"iso9660", archive_write_set_format_iso9660, nullptr},
      {"xar", archive_write_set_format_xar, nullptr},
      {"gzip alone", nullptr, archive_write_add_filter_gzip, "gzip:!timestamp"},
      {"bzip2 alone", nullptr, archive_write_add_filter_bzip2},
      {"xz alone", nullptr, archive_write_add_filter_xz},
      {"lzma alone", nullptr, archive_write_add_filter_lzma},
      {"zstd alone", nullptr, archive_write_add_filter_zstd},
      {"compress alone", nullptr, archive_write_add_filter_compress},
  };
  for (const Packing& packing : packings) {
    Folder packed;
    writeArchive(packed.dir / "NEW.NL", packing, {{"NEW.NL", newerText}});
    // A bare stream records no date of the member's own: the file's then
    // counts.
    setFileTime(packed.dir / "NEW.NL", packing.format ? newerDate - 7 * 86400 : newerDate);
    const ProgramRun result = packed.compare("NEW.NL");
    EXPECT_EQ(result.code, 0) << packing.what << ": " << result.console;
    EXPECT_EQ(packed.report(), expected) << packing.what;
  }
}

// The archive's own name, not the member's, is shown.
TEST(PackedEditions, TheNameShownIsTheArchives) {
  Folder packed;
  writeArchive(packed.dir / "nodelist.z52", {"zip", archive_write_set_format_zip, nullptr},
               {{"NODELIST.352", newerText}});
  const ProgramRun result = packed.compare("nodelist.z52");
  EXPECT_EQ(result.code, 0) << result.console;
  EXPECT_NE(result.console.find("Processing NODELIST.Z52"), std::string::npos) << result.console;
  EXPECT_NE(packed.report().find("\xFE NODELIST.Z52 (dated Mon Sep 10 01:46:40 2001, treated as newer)"),
            std::string::npos);
}

TEST(PackedEditions, TheMemberIsTheOnlyFileOrTheOneNamedAsTheNetworkNamesIt) {
  const struct {
    const char* what;
    std::string archiveName;
    std::vector<Member> members;
    std::string reason;  // empty: the edition is found
  } cases[] = {
      {"one member of any name", "WEEKLY.ZIP", {{"whatever.txt", newerText}}, ""},
      {"an edition and a nodediff", "TQWNET.Z68", {{"tqwnet.d68", "A5\r\n"}, {"tqwnet.068", newerText}}, ""},
      {"a digit before the extension's last two", "FSXNET.Z00", {{"FSXNET.100", newerText}, {"FSXNET.TXT", "x"}}, ""},
      {"folders inside the archive",
       "TQWNET.Z68",
       {{"outfile", "", 0, true}, {"outfile/README", "x"}, {"outfile/TQWNET.068", newerText}},
       ""},
      {"none fitting", "TQWNET.Z68", {{"a.txt", "x"}, {"b.txt", "y"}}, "no member is the edition: a.txt, b.txt"},
      {"two fitting of the same time",
       "TQWNET.Z68",
       {{"tqwnet.068", newerText}, {"old/tqwnet.168", newerText}},
       "more than one member is the edition: tqwnet.068, old/tqwnet.168"},
      // As tqwNet's TQWNET.Z36 keeps tqwnet.136 of May 2020 beside tqwnet.036
      // of January 2021.
      {"two fitting: the newest is taken",
       "TQWNET.Z36",
       {{"tqwnet.136", "not this one", 1'590'000'000}, {"tqwnet.036", newerText, 1'610'000'000}},
       ""},
      {"two fitting, both nodelists: the newest, not the first read",
       "TQWNET.Z36",
       {{"tqwnet.136", olderText, 1'590'000'000}, {"tqwnet.036", newerText, 1'610'000'000}},
       ""},
      {"two fitting: the newest is taken wherever it stands",
       "TQWNET.Z36",
       {{"tqwnet.036", newerText, 1'610'000'000}, {"tqwnet.136", "not this one", 1'590'000'000}},
       ""},
      {"an extension without two last characters", "NODELIST.Z", {{"NODELIST.100", newerText}, {"x", "y"}}, ""},
      // Saved under another name: the one member that is a nodelist by
      // its content, not the nodediff nor a text beside it.
      {"none fitting, one a nodelist",
       "TQWNET (1).Z68",
       {{"tqwnet.d68", nodelistText({";A Invented Nodelist", "D2", "A1", ",3,Old_Quay"})},
        {"readme.txt", "Lines, 2 of them\r\n"},
        {"tqwnet.068", newerText}},
       ""},
      // A copy's suffix is no part of the name the members are matched to.
      {"a copy's name, two fitting: the newest",
       "TQWNET (1).Z36",
       {{"tqwnet.136", olderText, 1'590'000'000}, {"tqwnet.036", newerText, 1'610'000'000}},
       ""},
      {"a copy's name without its blank",
       "TQWNET(12).Z36",
       {{"tqwnet.036", newerText, 1'610'000'000}, {"tqwnet.136", olderText, 1'590'000'000}},
       ""},
      {"no copy's suffix: four digits",
       "TQWNET (1234).Z36",
       {{"tqwnet.136", olderText, 1'590'000'000}, {"tqwnet.036", newerText, 1'610'000'000}},
       "no member is the edition: tqwnet.136, tqwnet.036"},
      {"none fitting, two nodelists",
       "zip_152_TQWNET.Z68",
       {{"a.068", newerText}, {"b.061", olderText}},
       "no member is the edition: a.068, b.061"},
      {"none fitting, only a nodediff",
       "download.zip",
       {{"tqwnet.d68", nodelistText({";A Invented Nodelist", "D2", "A1", ",3,Old_Quay"})}, {"notes", "x"}},
       "no member is the edition: tqwnet.d68, notes"},
  };
  const std::string expected = bareReport();
  for (const auto& c : cases) {
    Folder packed;
    writeArchive(packed.dir / c.archiveName, {"zip", archive_write_set_format_zip, nullptr}, c.members);
    const ProgramRun result = packed.compare(c.archiveName);
    if (c.reason.empty()) {
      EXPECT_EQ(result.code, 0) << c.what << ": " << result.console;
      EXPECT_NE(packed.report().find("Old Entry: ,1,Lantern_House"), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(result.code, 3) << c.what;
      EXPECT_NE(result.console.find(": " + c.reason + "\n"), std::string::npos) << c.what << ": " << result.console;
      EXPECT_EQ(packed.report(), "last week's report\r\n") << c.what;
    }
  }
}

TEST(PackedEditions, AtMostTenMembersAreNamed) {
  std::vector<Member> members;
  for (int k = 0; k < 12; ++k) members.push_back({"file" + std::to_string(k), "x"});
  Folder packed;
  writeArchive(packed.dir / "MANY.ZIP", {"zip", archive_write_set_format_zip, nullptr}, members);
  const ProgramRun result = packed.compare("MANY.ZIP");
  EXPECT_EQ(result.code, 3);
  EXPECT_NE(result.console.find("file8, file9, ...\n"), std::string::npos) << result.console;
}

// An archive of so many empty entries, and the edition after them.
void writeManyEntries(const std::string& path, const Packing& packing, size_t count) {
  std::vector<Member> members(count, Member{"", ""});
  for (size_t k = 0; k < members.size(); ++k) members[k].name = "EMPTY." + std::to_string(k);
  members.push_back({"NEW.NL", newerText});
  writeArchive(path, packing, members);
}

// Each: the message, exit code 3, last week's report as it was, and the
// run stopped before anything else.
TEST(PackedEditions, AnEditionThatCannotBeUnpackedEndsTheRunFirst) {
  const Packing zip{"zip", archive_write_set_format_zip, nullptr};
  const struct {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string reason;  // a part of it
  } cases[] = {
      {"damaged",
       [&](const std::string& path) {
         writeArchive(path, zip, {{"NEW.NL", newerText}});
         std::string bytes = readFile(path);
         for (size_t k = 60; k < 200; ++k) bytes[k] = static_cast<char>(bytes[k] ^ 0x55);
         writeFile(path, bytes);
       },
       ""},
      {"truncated",
       [&](const std::string& path) {
         writeArchive(path, {"tar.gz", archive_write_set_format_ustar, archive_write_add_filter_gzip},
                      {{"NEW.NL", newerText}});
         std::string bytes = readFile(path);
         writeFile(path, bytes.substr(0, bytes.size() / 2));
       },
       ""},
      // libarchive reads past both without a word; the gzip check does not.
      {"a gzip edition with a byte of its data flipped",
       [&](const std::string& path) {
         writeArchive(path, {"gzip", nullptr, archive_write_add_filter_gzip}, {{"NEW.NL", newerText}});
         std::string bytes = readFile(path);
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
         writeFile(path, bytes);
       },
       "it is damaged (its gzip check fails)"},
      {"a gzip edition with a byte of its trailer flipped",
       [&](const std::string& path) {
         writeArchive(path, {"gzip", nullptr, archive_write_add_filter_gzip}, {{"NEW.NL", newerText}});
         std::string bytes = readFile(path);
         bytes[bytes.size() - 6] = static_cast<char>(bytes[bytes.size() - 6] ^ 0x01);
         writeFile(path, bytes);
       },
       "it is damaged (its gzip check fails)"},
      {"encrypted",
       [&](const std::string& path) {
         writeArchive(path, zip, {{"NEW.NL", newerText}}, true);
       },
       "its edition is encrypted"},
      {"an empty archive", [&](const std::string& path) { writeArchive(path, zip, {}); }, "the archive holds no file"},
      {"a zero-length member",
       [&](const std::string& path) {
         writeArchive(path, zip, {{"NEW.NL", ""}});
       },
       "its edition is empty"},
      {"a member over 256 MiB",
       [&](const std::string& path) {
         // Compressed: the archive file itself is small, its member large.
         writeArchive(path, {"tar.gz", archive_write_set_format_ustar, archive_write_add_filter_gzip},
                      {{"NEW.NL", "", 0, false, 300 << 20}});
       },
       "its edition is larger than 256 MiB"},
      {"a tar of more than 10000 entries",
       [&](const std::string& path) {
         writeManyEntries(path, {"tar", archive_write_set_format_ustar, nullptr}, 10001);
       },
       "it holds more than 10000 entries"},
      // A 7z directory is read whole before its first entry: the unpacking
      // child's limits bound what that costs.
      {"a 7z of more than 10000 entries",
       [&](const std::string& path) {
         writeManyEntries(path, {"7z", archive_write_set_format_7zip, nullptr}, 20000);
       },
       "it holds more than 10000 entries"},
      {"an ARC archive cut short",
       [](const std::string& path) { writeFile(path, std::string("\x1a\x08NODELIST.352\0\x10\x20", 17)); },
       "it is damaged (an ARC header is cut short)"},
      {"an ARJ archive", [](const std::string& path) { writeFile(path, "\x60\xea\x29\x00\x1e\x0b\x01\x02"); },
       "it is an ARJ archive, which ZELKA does not unpack; unpack it with arj"},
      {"a file that merely starts like an archive",
       [](const std::string& path) { writeFile(path, "PK\x03\x04 and then a letter"); }, ""},
  };
  for (const auto& c : cases) {
    Folder packed;
    c.make(packed.dir / "NEW.ZIP");
    // Were the large member taken in, this limit would end the run as out
    // of memory instead. A sanitizer or a wrapper needs more room.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const size_t memoryLimit = 0;
#else
    const size_t memoryLimit = getenv("ZELKA_TEST_WRAPPER") ? 0 : 200u << 20;
#endif
    const ProgramRun result = packed.compare("NEW.ZIP", memoryLimit);
    EXPECT_EQ(result.code, 3) << c.what << ": " << result.console;
    const std::string message = "\nCannot unpack nodelist file " + packed.dir.path + "/NEW.ZIP: ";
    EXPECT_NE(result.console.find(message + c.reason), std::string::npos) << c.what << ": " << result.console;
    EXPECT_NE(result.console.find("\nERROR! Aborting ZELKA\n"), std::string::npos) << c.what;
    EXPECT_EQ(result.console.find("ZELKA started"), std::string::npos) << c.what;
    EXPECT_EQ(packed.report(), "last week's report\r\n") << c.what;
  }
}

TEST(PackedEditions, AnEmptyFileIsStillABareEdition) {
  Folder bare;
  writeFile(bare.dir / "NEW.NL", "");
  const ProgramRun result = bare.compare("NEW.NL");
  EXPECT_EQ(result.code, 3);
  EXPECT_NE(result.console.find("NEW.NL holds no nodelist entries"), std::string::npos) << result.console;
  EXPECT_EQ(result.console.find("Cannot unpack"), std::string::npos) << result.console;
}

// A bare edition is no packed one, whatever its name.
TEST(PackedEditions, ABareEditionIsNotUnpacked) {
  Unpacked member;
  std::string reason;
  EXPECT_EQ(unpackEdition(newerText, "NEW.ZIP", member, reason), Unpacking::Bare);
  EXPECT_EQ(unpackEdition("", "NEW.ZIP", member, reason), Unpacking::Bare);
  EXPECT_TRUE(member.bytes.empty());
}

// Two editions that begin as bare ones do are read without a child
// process, and without loading libarchive; a packed one, or a bare one whose
// head holds a NUL, goes to the child, which loads it, and each gives the
// report of the bare edition. Where libarchive cannot be loaded, the
// packed edition cannot be unpacked, and the message says why.
TEST(PackedEditions, OnlyWhatMayBePackedIsForkedToUnpack) {
  if (std::getenv("ZELKA_TEST_WRAPPER")) GTEST_SKIP() << "the shim would be preloaded into the wrapper";
  const std::string expected = bareReport();
  const size_t zone = newerText.find("\r\nZone");
  const std::string withNul = newerText.substr(0, zone) + '\0' + newerText.substr(zone);
  const struct {
    const char* what;
    std::string newer;  // "" for a ZIP of the newer edition
    const char* fail;   // the call the shim fails
    size_t forks;
    size_t loads;
  } cases[] = {{"bare", newerText, "", 0, 0},
               {"packed", "", "", 1, 1},
               // No archive's signature: bare, whatever its head holds.
               {"bare with a NUL in its head", withNul, "", 0, 0},
               {"packed, libarchive missing", "", "dlopen", 1, 1}};
  for (const auto& c : cases) {
    Folder folder;
    if (c.newer.empty())
      writeArchive(folder.dir / "NEW.NL", {"zip", archive_write_set_format_zip, nullptr},
                   {{"NEW.352", newerText, newerDate}});
    else
      writeFile(folder.dir / "NEW.NL", c.newer);
    setFileTime(folder.dir / "NEW.NL", newerDate);
    ProgramCall call{{"/1NEW.NL", "/2OLD.NL", "/Z7", "/B", "/D"}, folder.dir.path, "", ""};
    call.environment = {{"LD_PRELOAD", ZELKA_FILE_CALLS_SHIM},
                        {"ZELKA_SHIM_LOG", folder.dir / "calls"},
                        {"ZELKA_SHIM_FAIL", c.fail},
                        {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    const ProgramRun result = runProgram(call);
    const std::string calls = fileExists(folder.dir / "calls") ? readFile(folder.dir / "calls") : "";
    const auto count = [&calls](const std::string& name) {
      size_t n = 0;
      for (size_t at = calls.find(name + "\n"); at != std::string::npos; at = calls.find(name + "\n", at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("fork"), c.forks) << c.what << ": " << calls;
    EXPECT_EQ(count("dlopen"), c.loads) << c.what << ": " << calls;
    if (*c.fail) {
      EXPECT_EQ(result.code, 3) << c.what << ": " << result.console;
      EXPECT_NE(result.console.find("/NEW.NL: libarchive.so."), std::string::npos) << result.console;
      EXPECT_NE(result.console.find(" cannot be loaded (no reason given)"), std::string::npos) << result.console;
      EXPECT_EQ(folder.report(), "last week's report\r\n") << c.what;
    } else {
      EXPECT_EQ(result.code, 0) << c.what << ": " << result.console;
      EXPECT_EQ(folder.report(), expected) << c.what;
    }
  }
}

TEST(PackedEditions, TheRealArchivesHoldTheirEditions) {
  const std::string shared = sharedNodelists();
  if (shared.empty()) GTEST_SKIP() << "no real editions here";
  const struct {
    const char* archive;
    const char* edition;  // bare, or the first line the edition begins with
    const char* savedAs;  // the name it is given, as a browser saves it
  } cases[] = {
      {"packed/TQWNET.Z05", "packed/TQW_20260716T072735_198.NL", "TQWNET.Z05"},
      {"packed/TQWNET.Z68", nullptr, "TQWNET.Z68"},
      {"packed/TQWNET.Z68", nullptr, "TQWNET (1).Z68"},
      {"packed/TQWNET.Z68", nullptr, "zip_152_TQWNET.Z68"},
  };
  for (const auto& c : cases) {
    Unpacked member;
    std::string reason;
    ASSERT_EQ(unpackEdition(readFile(shared + "/" + c.archive), c.savedAs, member, reason), Unpacking::Unpacked)
        << c.savedAs << ": " << reason;
    const std::string& text = member.bytes;
    if (c.edition) {
      EXPECT_EQ(text, readFile(shared + "/" + c.edition)) << c.archive;
    } else {
      // The edition of day 68, not the nodediff beside it.
      EXPECT_EQ(text.find(";A"), 0u) << c.archive;
      EXPECT_NE(text.substr(0, text.find('\n')).find("068"), std::string::npos) << text.substr(0, 100);
    }
  }
}

// The unpacking runs in a child process: one that cannot finish (here: it
// cannot hold the member within the memory it may use) gives a reason,
// and the run ends as for any archive that cannot be unpacked.
TEST(PackedEditions, AnUnpackingThatCannotFinishEndsTheRunWithAReason) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer needs more address space than the limit";
#endif
  if (getenv("ZELKA_TEST_WRAPPER")) GTEST_SKIP() << "a wrapper needs more address space than the limit";
  Folder packed;
  writeArchive(packed.dir / "NEW.ZIP", {"gzip", nullptr, archive_write_add_filter_gzip},
               {{"NEW.NL", ",1," + std::string(100 << 20, 'x') + "\r\n"}});
  const ProgramRun result = packed.compare("NEW.ZIP", 160u << 20);
  EXPECT_EQ(result.code, 3) << result.console;
  EXPECT_NE(result.console.find("NEW.ZIP: it is too large to unpack\n"), std::string::npos) << result.console;
  EXPECT_EQ(packed.report(), "last week's report\r\n");
}

}  // namespace
