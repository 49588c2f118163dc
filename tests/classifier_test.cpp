// The line classifier and the range filter.
#include <gtest/gtest.h>

#include "nodelist/classifier.h"

namespace {

// One address as the tests expect it, in the order the brace lists below use: zone, region, net,
// node, hub. The defaulted comparison is what lets EXPECT_EQ compare whole vectors of them.
struct Indexed {
  int32_t zone, region, net, node, hub;
  bool operator==(const Indexed&) const = default;
};

// gtest finds this through the namespace of Indexed and prints failed entries with it; without it
// a mismatch would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const Indexed& e) {
  return out << "(" << e.zone << "," << e.region << "," << e.net << "," << e.node << " hub " << e.hub << ")";
}

struct Classifier {
  CurrentAddress address;
  RangeFilter filter;
  std::vector<Indexed> classify(const std::vector<std::string>& lines, SearchRange range) {
    std::vector<Indexed> indexed;
    for (const std::string& line : lines)
      if (classifyLine(line + "\n", range, address, filter))
        indexed.push_back({address.numbers.zone, address.numbers.region, address.numbers.net, address.numbers.node, address.hub});
    return indexed;
  }
};

// A 0 stands for a level that is not searched: range(1, 0, 100) looks for net 100 in zone 1,
// whatever its region.
SearchRange range(int32_t zone, int32_t region, int32_t net) { return SearchRange{zone, region, net}; }

// The numbers repeat on purpose. Net 100 lies in regions 11 and 12 of zone 1 and in region 11 of
// zone 2, and zone 1 comes back after zone 2, so a search that stops too early or too late shows
// in the entries. The first line stands before any Zone line.
const std::vector<std::string> hierarchy = {
    ",900,Before_Zone,Nowhere,Sysop,-Unpublished-,300",
    "Zone,1,Zone_One,City,Sysop,-Unpublished-,300",
    ",10,Zone_Own,City,Sysop,-Unpublished-,300",
    "Region,11,Region_Eleven,City,Sysop,-Unpublished-,300",
    ",20,Region_Own,City,Sysop,-Unpublished-,300",
    "Host,100,Net_100,City,Sysop,-Unpublished-,300",
    "Hub,50,Hub_50,City,Sysop,-Unpublished-,300",
    ",51,Node_51,City,Sysop,-Unpublished-,300",
    "Down,52,Node_52,City,Sysop,-Unpublished-,300",
    "Host,101,Net_101,City,Sysop,-Unpublished-,300",
    ",1,Node_1,City,Sysop,-Unpublished-,300",
    "Region,12,Region_Twelve,City,Sysop,-Unpublished-,300",
    "Host,100,Net_100_Again,City,Sysop,-Unpublished-,300",
    ",2,Node_2,City,Sysop,-Unpublished-,300",
    "Zone,2,Zone_Two,City,Sysop,-Unpublished-,300",
    "Region,11,Region_Eleven_Again,City,Sysop,-Unpublished-,300",
    "Host,100,Net_100_Zone_2,City,Sysop,-Unpublished-,300",
    ",3,Node_3,City,Sysop,-Unpublished-,300",
    "Zone,1,Zone_One_Again,City,Sysop,-Unpublished-,300",
    "Region,13,Region_Thirteen,City,Sysop,-Unpublished-,300",
    "Host,102,Net_102,City,Sysop,-Unpublished-,300",
    ",4,Node_4,City,Sysop,-Unpublished-,300",
};

// Levels above the highest searched one stay 0: net 100 alone gives {0, 0, 100, ...}, but with
// zone 1 searched its region 11 is filled in. A zone search also takes the second block of zone 1,
// while a region or net search ends with the first match. Net 100 of zone 1 does not use up the
// search for net 100 in zone 2.
TEST(Classifier, EachKindOfSearchIndexesItsBlock) {
  // Node 900 precedes every Zone, Region and Host line, so each search here indexes it, with the
  // levels above it at 0.
  const Indexed before = {0, 0, 0, 900, 0};
  const struct {
    const char* what;
    SearchRange range;
    std::vector<Indexed> entries;
  } cases[] = {
      {"zone: every block of the zone",
       range(1, 0, 0),
       {before, {1, 0, 0, 0, 0}, {1, 0, 0, 10, 0}, {1, 11, 0, 0, 0}, {1, 11, 0, 20, 0}, {1, 11, 100, 0, 0},
        {1, 11, 100, 50, 50}, {1, 11, 100, 51, 50}, {1, 11, 100, 52, 50}, {1, 11, 101, 0, 0}, {1, 11, 101, 1, 0},
        {1, 12, 0, 0, 0}, {1, 12, 100, 0, 0}, {1, 12, 100, 2, 0}, {1, 0, 0, 0, 0}, {1, 13, 0, 0, 0},
        {1, 13, 102, 0, 0}, {1, 13, 102, 4, 0}}},
      {"region: the first region of that number only",
       range(0, 11, 0),
       {before, {0, 11, 0, 0, 0}, {0, 11, 0, 20, 0}, {0, 11, 100, 0, 0}, {0, 11, 100, 50, 50},
        {0, 11, 100, 51, 50}, {0, 11, 100, 52, 50}, {0, 11, 101, 0, 0}, {0, 11, 101, 1, 0}}},
      {"net: the first net of that number only",
       range(0, 0, 100),
       {before, {0, 0, 100, 0, 0}, {0, 0, 100, 50, 50}, {0, 0, 100, 51, 50}, {0, 0, 100, 52, 50}}},
      {"zone and region",
       range(1, 11, 0),
       {before, {1, 11, 0, 0, 0}, {1, 11, 0, 20, 0}, {1, 11, 100, 0, 0}, {1, 11, 100, 50, 50},
        {1, 11, 100, 51, 50}, {1, 11, 100, 52, 50}, {1, 11, 101, 0, 0}, {1, 11, 101, 1, 0}}},
      {"zone and net",
       range(1, 0, 100),
       {before, {1, 11, 100, 0, 0}, {1, 11, 100, 50, 50}, {1, 11, 100, 51, 50}, {1, 11, 100, 52, 50}}},
      {"region and net",
       range(0, 11, 100),
       {before, {0, 11, 100, 0, 0}, {0, 11, 100, 50, 50}, {0, 11, 100, 51, 50}, {0, 11, 100, 52, 50}}},
      {"zone, region and net",
       range(1, 11, 100),
       {before, {1, 11, 100, 0, 0}, {1, 11, 100, 50, 50}, {1, 11, 100, 51, 50}, {1, 11, 100, 52, 50}}},
      {"zone and net in another zone",
       range(2, 0, 100),
       {before, {2, 11, 100, 0, 0}, {2, 11, 100, 3, 0}}},
  };
  for (const auto& c : cases) {
    // A new object for each case, or the state left by one search would decide the next.
    Classifier classifier;
    EXPECT_EQ(classifier.classify(hierarchy, c.range), c.entries) << c.what;
  }
}

// Zero is also the value of a level that is not searched, so a number equal to the range's is not
// enough to call a region or net found. Region 0 and Host 0 must pass as ordinary lines.
TEST(Classifier, FoundFlagsHoldOnlyForASearchedRegionOrNet) {
  // A region numbered 0 in a zone search does not end the zone.
  Classifier zone;
  // All eight lines are indexed, one entry each. Region 0 gives the same address as the zone line
  // before it, and Host 0 the same as Region 7.
  EXPECT_EQ(zone.classify({"Zone,1,Z", "Region,0,R", ",5,A", "Region,7,R", ",6,B", "Host,0,H", "Host,8,H", ",9,C"},
                          range(1, 0, 0)),
            (std::vector<Indexed>{{1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 5, 0}, {1, 7, 0, 0, 0},
                                  {1, 7, 0, 6, 0}, {1, 7, 0, 0, 0}, {1, 7, 8, 0, 0}, {1, 7, 8, 9, 0}}));
}

// The net search takes Host 100 and node 2 and stops at Host 200. The zone's own node 1 belongs to
// no searched net and is left out.
TEST(Classifier, ANetStraightUnderItsZoneIsFoundUnlessARegionIsSearched) {
  const std::vector<std::string> lines = {"Zone,3,Z", ",1,Zone_Own", "Host,100,H", ",2,A", "Host,200,H", ",3,B"};
  Classifier net;
  EXPECT_EQ(net.classify(lines, range(0, 0, 100)), (std::vector<Indexed>{{0, 0, 100, 0, 0}, {0, 0, 100, 2, 0}}));
  Classifier zoneAndNet;
  EXPECT_EQ(zoneAndNet.classify(lines, range(3, 0, 200)),
            (std::vector<Indexed>{{3, 0, 200, 0, 0}, {3, 0, 200, 3, 0}}));
  // No Region line ever comes, so nothing can match region 5, not even the net with the right
  // number.
  Classifier regionAndNet;
  EXPECT_EQ(regionAndNet.classify(lines, range(0, 5, 100)), std::vector<Indexed>{});
}

// The first file leaves the state in zone 2, where its second net 100 and node 2 were passed over.
TEST(Classifier, OnlyTheFoundFlagsAreClearedBetweenTheTwoFiles) {
  Classifier classifier;
  const std::vector<std::string> first = {"Zone,1,Z", "Host,100,H", ",1,A", "Zone,2,Z", "Host,100,H", ",2,B"};
  EXPECT_EQ(classifier.classify(first, range(1, 0, 100)),
            (std::vector<Indexed>{{1, 0, 100, 0, 0}, {1, 0, 100, 1, 0}}));
  // These two resets stand for the change of file. The address and the rest of the filter are
  // carried over as they are.
  classifier.filter.regionFound = false;
  classifier.filter.netFound = false;
  // The first file ended in an unwanted zone: the second file's lines before
  // its first Zone line are still in it.
  const std::vector<std::string> second = {",7,Stray", "Zone,1,Z", "Host,100,H", ",1,A"};
  // Stray node 7 gives no entry; indexing starts again at the Zone 1 line.
  EXPECT_EQ(classifier.classify(second, range(1, 0, 100)),
            (std::vector<Indexed>{{1, 0, 100, 0, 0}, {1, 0, 100, 1, 0}}));
}

// A Hub line is its own hub, as in {0, 0, 5, 10, 10}, and the lines after it carry 10 until Hub 20
// replaces it. Host 6 sets the hub back to 0, so node 22 has none. With nothing searched, every
// line is indexed.
TEST(Classifier, HubsCarryToTheLinesOfTheirBlock) {
  Classifier classifier;
  EXPECT_EQ(classifier.classify({"Host,5,H", ",1,A", "Hub,10,Hb", "Down,11,D", "Hold,12,O", "Pvt,13,P", ",14,N",
                                 "Hub,20,Hb", ",21,N", "Host,6,H", ",22,N"},
                                range(0, 0, 0)),
            (std::vector<Indexed>{{0, 0, 5, 0, 0}, {0, 0, 5, 1, 0}, {0, 0, 5, 10, 10}, {0, 0, 5, 11, 10},
                                  {0, 0, 5, 12, 10}, {0, 0, 5, 13, 10}, {0, 0, 5, 14, 10}, {0, 0, 5, 20, 20},
                                  {0, 0, 5, 21, 20}, {0, 0, 6, 0, 0}, {0, 0, 6, 22, 0}}));
}

TEST(Classifier, LinesAreTakenByTheirLeadingCharactersAndFirstComma) {
  const struct {
    const char* what;
    std::string line;  // classified after "Zone,1" and "Host,5" with a zone search
    bool skipped;
    int32_t net, node, hub;
    NodeStatus kind;
  } cases[] = {
      {"a comment anywhere", ",7,Name;comment,City\n", 1, 5, 0, 0, NodeStatus::Host},
      {"no comma and no line feed", "Hub", 1, 5, 0, 0, NodeStatus::Host},
      {"an empty line", "\n", 1, 5, 0, 0, NodeStatus::None},
      {"a Host line without a comma changes nothing", "Host\n", 1, 5, 0, 0, NodeStatus::None},
      {"a keyword in lower case is a node", "hub,7,N\n", 0, 5, 7, 0, NodeStatus::None},
      {"a keyword followed by more letters", "Hubby,7,N\n", 0, 5, 7, 7, NodeStatus::Hub},
      {"Host followed by more letters", "Hosts,9,N\n", 0, 9, 0, 0, NodeStatus::Host},
      {"a plus sign", ",+7,N\n", 0, 5, 7, 0, NodeStatus::None},
      {"a minus sign", ",-7,N\n", 0, 5, -7, 0, NodeStatus::None},
      {"leading blanks and zeros", ",  007,N\n", 0, 5, 7, 0, NodeStatus::None},
      {"a number past 32 bits wraps", ",4294967297,N\n", 0, 5, 1, 0, NodeStatus::None},
      {"a number that is no number", ",x7,N\n", 0, 5, 0, 0, NodeStatus::None},
      {"a NUL byte ends the text", std::string(",7,N\0;\n", 7), 0, 5, 7, 0, NodeStatus::None},
      {"a NUL byte before the comma", std::string("Pvt\0,7,N\n", 9), 1, 5, 0, 0, NodeStatus::None},
      {"a node line without a line feed", ",8,N", 0, 5, 8, 0, NodeStatus::None},
  };
  for (const auto& c : cases) {
    CurrentAddress address;
    RangeFilter filter;
    SearchRange zone = range(1, 0, 0);
    classifyLine("Zone,1,Z\n", zone, address, filter);
    classifyLine("Host,5,H\n", zone, address, filter);
    EXPECT_EQ(classifyLine(c.line, zone, address, filter), !c.skipped) << c.what;
    EXPECT_EQ(address.numbers.net, c.net) << c.what;
    EXPECT_EQ(address.numbers.node, c.node) << c.what;
    EXPECT_EQ(address.hub, c.hub) << c.what;
    if (!c.skipped) {
      EXPECT_EQ(address.kind, c.kind) << c.what;
    }
  }
}

// In the region and net case of the first test the net is first met inside its region and is
// indexed. Here it is met before any region, and the later net 100, which does lie in region 5,
// comes too late.
TEST(Classifier, ASearchedNetUnderAZoneLineWithoutRegionStaysSkippedForARegionSearch) {
  // With a region searched such a net lies in no region: it is skipped and,
  // being the searched net, ends the search for it.
  Classifier classifier;
  EXPECT_EQ(classifier.classify({"Zone,1,Z", "Host,100,H", ",1,A", "Region,5,R", "Host,100,H", ",2,B"},
                                range(0, 5, 100)),
            std::vector<Indexed>{});
}

}  // namespace
