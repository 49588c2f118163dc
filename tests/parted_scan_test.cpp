// Scans shared out among helper threads write what one pass would: the same
// report, the same console, and the same error at the same entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <set>

#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/loader.h"
#include "report/parted_scan.h"
#include "report/report.h"
#include "test_support.h"

namespace {

// Two editions of one zone with `nets` nets: nodes added, removed, moved
// under other hubs, edited in one field, and an address listed twice.
std::pair<std::vector<std::string>, std::vector<std::string>> editions(int nets) {
  std::vector<std::string> newer{";A newer", "Zone,3,Zone_Three,Town,Sysop,-Unpublished-,300,CM"};
  std::vector<std::string> older{";A older", "Zone,3,Zone_Three,Town,Sysop,-Unpublished-,300,CM"};
  unsigned seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int net = 1; net <= nets; ++net) {
    const std::string host = "Host," + std::to_string(net) + ",Net_" + std::to_string(net) + ",Town,Sysop,1-555,300,CM";
    newer.push_back(host);
    older.push_back(host);
    for (int node = 1; node <= 40; ++node) {
      const unsigned roll = next() % 100;
      const std::string number = std::to_string(node);
      const std::string line = (node % 10 == 0 ? "Hub," : ",") + number + ",Node_" + number + ",City,Sysop_" +
                               std::to_string(net) + ",1-555-" + number + ",9600,CM,XA";
      if (roll < 3) {
        newer.push_back(line);  // new
      } else if (roll < 6) {
        older.push_back(line);  // excommunicated
      } else if (roll < 9) {
        newer.push_back(line);
        older.push_back(line + ",V34");  // flags changed
      } else if (roll < 11) {
        newer.push_back("Pvt" + line);
        older.push_back(line);  // status changed
      } else if (roll < 12) {
        newer.push_back(line);
        newer.push_back(line + ",again");  // listed twice
        older.push_back(line);
      } else {
        newer.push_back(line);
        older.push_back(line);
      }
    }
  }
  return {newer, older};
}

struct Outcome {
  int code = 0;
  std::string report;
  std::string console;
  std::string json;  // when asked for
};

struct SharingCase {
  size_t partEntries;
  size_t mostHelpers;
  size_t fewestParts;
};

const SharingCase oneThread{4096, 0, SIZE_MAX};

// Loads the editions in-process and writes the report with the sharing
// given; `spoil` may change the files between loading and the report.
Outcome report(const std::vector<std::string>& newer, const std::vector<std::string>& older, ReportOptions options,
               const SharingCase& sharing, void (*spoil)(const TempDir&) = nullptr, bool inMemory = false) {
  TempDir dir;
  writeEditionPair(dir, newer, older);
  const int consoleFd = startConsoleTranscript(dir);
  const ScanSharing saved = scanSharing;
  scanSharing = {sharing.partEntries, sharing.mostHelpers, sharing.fewestParts};
  Outcome outcome;
  options.reportPath = dir / "R.RES";
  if (options.json) options.jsonPath = dir / "R.JSON";
  try {
    LoadedEditions editions;
    if (inMemory)
      loadEditionBytes(editions, dir / "NEW.NL", dir / "OLD.NL", options.range);
    else
      loadEditionFiles(editions, dir / "NEW.NL", dir / "OLD.NL", options.range);
    if (spoil) spoil(dir);
    outcome.code = writeReportOf(editions, options);
  } catch (const RunEnd& end) {
    outcome.code = end.code;
  }
  scanSharing = saved;
  outcome.report = readFile(dir / "R.RES");
  if (options.json) outcome.json = readFile(dir / "R.JSON");
  outcome.console = consoleTranscript(dir, consoleFd);
  return outcome;
}

ReportOptions optionsFor(bool brief, bool detailed, bool numbersOnly) {
  ReportOptions options;
  options.range.zone = 3;
  options.briefReport = brief;
  options.detailedReport = detailed;
  options.nodeNumbersOnly = numbersOnly;
  return options;
}

TEST(PartedScan, SharedScansWriteWhatOnePassWrites) {
  const auto [newer, older] = editions(30);
  const SharingCase sharings[] = {{1, 3, 1}, {7, 2, 1}, {64, 8, 1}, {4096, 8, 4}};
  // Each option set with a part of its report that shows the scans found
  // something.
  const struct {
    ReportOptions options;
    const char* shows;
  } optionSets[] = {
      {optionsFor(true, true, false), "Old Status: None   New Status: Pvt"},
      {optionsFor(false, true, true), "node status:\r\n\r\nZone 3, Net 1, Node 7: \r\n"},
      {optionsFor(true, false, true), "(node lines only):\r\n\r\nZone 3, Net 1, Node 7\r\n"},
  };
  for (const auto& [options, shows] : optionSets) {
    const Outcome expected = report(newer, older, options, oneThread);
    ASSERT_EQ(expected.code, 0) << expected.console;
    ASSERT_NE(expected.report.find(shows), std::string::npos) << expected.report;
    for (const SharingCase& sharing : sharings) {
      const Outcome shared = report(newer, older, options, sharing);
      EXPECT_EQ(shared.code, 0);
      EXPECT_EQ(shared.report, expected.report) << "parts of " << sharing.partEntries;
      EXPECT_EQ(shared.console, expected.console) << "parts of " << sharing.partEntries;
    }
  }
}

TEST(PartedScan, ALargeListWithTheUsualSharingWritesWhatOnePassWrites) {
  const auto [newer, older] = editions(600);  // about 24,000 entries: several parts of 4096
  const Outcome expected = report(newer, older, optionsFor(true, true, false), oneThread);
  const ScanSharing usual;
  const Outcome shared =
      report(newer, older, optionsFor(true, true, false), {usual.partEntries, usual.mostHelpers, usual.fewestParts});
  ASSERT_EQ(expected.code, 0);
  EXPECT_EQ(shared.report, expected.report);
  EXPECT_EQ(shared.console, expected.console);
}

// The JSON of shared scans is that of one pass, its moved nodes too: the
// excommunicated nodes come again in a net of their own, in any part.
TEST(PartedScan, SharedScansWriteTheJsonOfOnePass) {
  auto [newer, older] = editions(30);
  const std::set<std::string> inNewer(newer.begin(), newer.end());
  newer.push_back("Host,99,Net_99,Town,Sysop,1-555,300,CM");
  size_t moved = 0;
  for (const std::string& line : older) {
    const bool excommunicated =
        line[0] == ',' && !inNewer.count(line) && !inNewer.count("Pvt" + line) && !line.ends_with(",V34");
    if (!excommunicated) continue;
    std::string again(",");
    again += std::to_string(++moved);
    again += line.substr(line.find(',', 1));
    newer.push_back(again);
  }
  ReportOptions options = optionsFor(true, true, false);
  options.json = true;
  const Outcome expected = report(newer, older, options, oneThread);
  ASSERT_EQ(expected.code, 0) << expected.console;
  ASSERT_GT(moved, 10u);
  ASSERT_NE(expected.json.find("\"moved\":[{\"from\""), std::string::npos);
  size_t pairs = 0;
  for (size_t at = expected.json.find("{\"from\""); at != std::string::npos;
       at = expected.json.find("{\"from\"", at + 1))
    ++pairs;
  EXPECT_EQ(pairs, moved);
  for (const SharingCase& sharing : {SharingCase{1, 3, 1}, SharingCase{7, 2, 1}, SharingCase{64, 8, 1}}) {
    const Outcome shared = report(newer, older, options, sharing);
    EXPECT_EQ(shared.code, 0);
    // The editions' paths name each run's own folder.
    EXPECT_EQ(shared.json.substr(shared.json.find("\"range\"")), expected.json.substr(expected.json.find("\"range\"")))
        << "parts of " << sharing.partEntries;
    EXPECT_EQ(shared.report, expected.report) << "parts of " << sharing.partEntries;
  }
}

// An edition whose text is in memory, as a packed or rebuilt one will be,
// gives the report of its file, on one thread and shared out.
TEST(PartedScan, EditionsInMemoryWriteWhatTheirFilesWrite) {
  const auto [newer, older] = editions(30);
  for (const ReportOptions& options : {optionsFor(true, true, false), optionsFor(false, true, true)}) {
    const Outcome expected = report(newer, older, options, oneThread);
    ASSERT_EQ(expected.code, 0) << expected.console;
    for (const SharingCase& sharing : {oneThread, SharingCase{7, 3, 1}}) {
      const Outcome inMemory = report(newer, older, options, sharing, nullptr, true);
      EXPECT_EQ(inMemory.code, 0);
      EXPECT_EQ(inMemory.report, expected.report) << "parts of " << sharing.partEntries;
      EXPECT_EQ(inMemory.console, expected.console) << "parts of " << sharing.partEntries;
    }
  }
}

// A file cut short after indexing: the helpers cannot read the lines past
// the cut, and the run ends at the first such entry, as one pass ends.
TEST(PartedScan, AReadErrorEndsTheRunAtTheSameEntry) {
  const auto [newer, older] = editions(30);
  void (*const spoils[])(const TempDir&) = {
      [](const TempDir& dir) { ASSERT_EQ(truncate((dir / "NEW.NL").c_str(), 20000), 0); },
      [](const TempDir& dir) { ASSERT_EQ(truncate((dir / "OLD.NL").c_str(), 30000), 0); },
  };
  for (auto spoil : spoils) {
    const Outcome expected = report(newer, older, optionsFor(true, true, false), oneThread, spoil);
    ASSERT_EQ(expected.code, 3);
    ASSERT_NE(expected.console.find("Error reading file"), std::string::npos);
    for (const SharingCase& sharing : {SharingCase{1, 3, 1}, SharingCase{16, 4, 1}}) {
      const Outcome shared = report(newer, older, optionsFor(true, true, false), sharing, spoil);
      EXPECT_EQ(shared.code, 3);
      EXPECT_EQ(shared.report, expected.report);
      EXPECT_EQ(shared.console, expected.console);
    }
  }
}

}  // namespace
