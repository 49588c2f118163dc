// A line's flags and endpoints, case by case.
#include <algorithm>

#include <gtest/gtest.h>

#include "nodelist/flags.h"
#include "test_support.h"

namespace {

// Joins the endpoints in the order they were read. An empty host leaves two bars side by side, as
// in "IBN||24554", and no endpoints give an empty text, which is what a line without protocol
// flags is expected to show.
std::string shown(const std::vector<Endpoint>& endpoints) {
  std::string text;
  for (const Endpoint& endpoint : endpoints)
    text += (text.empty() ? "" : " ") + endpoint.protocol + "|" + endpoint.host + "|" + std::to_string(endpoint.port);
  return text;
}

TEST(Flags, EachFormOfAProtocolFlagGivesItsEndpoint) {
  // A port that is no number or too large falls back to the protocol's own while the host stays:
  // "IBN:f1.example:70000" gives f1.example and 24554. The first INA lends its host to a protocol
  // flag without one, and repeats that differ only in case give one endpoint with the first
  // spelling.
  const struct {
    const char* flags;     // after ",1,System,Site,Sysop,Phone,"
    const char* expected;  // protocol|host|port, blank-separated
  } cases[] = {
      {"300,IBN", "IBN||24554"},
      {"300,ibn:", "IBN||24554"},
      {"300,IBN:24555", "IBN||24555"},
      {"300,IBN:99999", "IBN||24554"},
      {"300,IBN:f1.example", "IBN|f1.example|24554"},
      {"300,IBN:f1.example:2030", "IBN|f1.example|2030"},
      {"300,IBN:f1.example:20x", "IBN|f1.example|24554"},
      {"300,IBN:f1.example:70000", "IBN|f1.example|24554"},
      {"300,IBN:[2001:db8::1]", "IBN|2001:db8::1|24554"},
      {"300,IBN:[2001:db8::1]:24555", "IBN|2001:db8::1|24555"},
      {"300,IBN:2001:db8::2", "IBN|2001:db8::2|24554"},  // two ":" without brackets: an IPv6 host
      {"300,IBN:[::1]:99999", "IBN|::1|24554"},
      {"300,IFC,IFT,ITN,IVM", "IFC||60179 IFT||21 ITN||23 IVM||3141"},
      {"300,ITN,INA:ina.example,INA:second.example", "ITN|ina.example|23"},
      {"300,ITN,INA:[2001:db8::2]", "ITN|2001:db8::2|23"},
      {"300,IBN,IBN:24554,ibn", "IBN||24554"},
      {"300,IBN:A.example,IBN:a.EXAMPLE", "IBN|A.example|24554"},
      {"300,CM,XA,IEM:mail.example", ""},
  };
  for (const auto& c : cases) {
    // "System" has no dot, so the name field cannot supply a host and each host shown comes from
    // the flags. The line feed must not become part of the last flag.
    const std::string line = std::string(",1,System,Site,Sysop,-Unpublished-,") + c.flags + "\n";
    EXPECT_EQ(shown(lineEndpoints(line)), c.expected) << c.flags;
  }
  EXPECT_EQ(endpointText({"IBN", "", 24554}), "IBN no host:24554");
  // The host is kept without brackets and gets them back in the text, where they part its colons
  // from the one before the port.
  EXPECT_EQ(endpointText({"IBN", "2001:db8::2", 24554}), "IBN [2001:db8::2]:24554");
}

TEST(Flags, TheSystemNameIsTheHostOnlyWhereItIsAHostName) {
  const struct {
    const char* system;
    const char* host;
  } cases[] = {
      {"bbs.example.org", "bbs.example.org"}, {"My-BBS.example", "My-BBS.example"}, {"Plain_BBS", ""},
      {"nodot", ""},   {".lead.example", ""}, {"trail.example-", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    const std::string line = std::string(",1,") + c.system + ",Site,Sysop,-Unpublished-,300,IBN";
    // IBN gives an endpoint even without a host, so at(0) has one to read; were it missing, at
    // would throw and fail the test.
    EXPECT_EQ(lineEndpoints(line).at(0).host, c.host) << c.system;
    EXPECT_EQ(flagFacts(line).internet, *c.host != '\0') << c.system;
  }
}

TEST(Flags, AreComparedAsMultisets) {
  // The empty flag between the two commas is dropped and the line feed cut off, which leaves four
  // flags.
  const std::vector<std::string_view> older = lineFlags(",1,S,T,U,V,300,CM,XA,IBN:a.example,,V34\n");
  const std::vector<std::string_view> newer = lineFlags(",1,S,T,U,V,300,xa,CM,IBN:A.example,CM");
  // The baud rate, the seventh field, is no flag.
  EXPECT_EQ(older, (std::vector<std::string_view>{"CM", "XA", "IBN:a.example", "V34"}));
  EXPECT_TRUE(flagsLacking(lineFlags(",1,S,T,U,V,300,CM"), lineFlags(",1,S,T,U,V,33600,CM")).empty());
  // Each flag is paired off at most once: xa meets XA and one CM meets the other, so the extra CM
  // is left over. The two IBN flags differ in the case of their host and do not pair.
  EXPECT_EQ(flagsLacking(newer, older), (std::vector<std::string_view>{"IBN:A.example", "CM"}));
  EXPECT_EQ(flagsLacking(older, newer), (std::vector<std::string_view>{"IBN:a.example", "V34"}));
  EXPECT_TRUE(lineFlags(",1,S,T,U,V").empty());
  EXPECT_TRUE(flagFacts(",1,S,T,U,V,300,cm").cm);
  EXPECT_FALSE(flagFacts(",1,CM,T,U,V,300,CMX").cm);
  // CM stands here in the seventh field, where the speed belongs, so it does not count as a flag.
  EXPECT_FALSE(flagFacts(",1,S,T,U,V,CM").cm);
}

// An INA's host is IPv6 only where it was bracketed or holds two or more
// ":"; one ":" and digits after it is a port written in, dropped from the
// host, where a protocol flag without its own host takes it.
TEST(Flags, AnInaPortIsNoIpv6AndLeavesItsHost) {
  const struct {
    const char* line;
    const char* endpoints;
    bool ipv6;
  } cases[] = {
      {",1,S,T,U,V,300,ITN,INA:bbs.example.org:2323", "ITN bbs.example.org:23", false},
      {",1,S,T,U,V,300,ITN,INA:24.91.159.5:23", "ITN 24.91.159.5:23", false},
      {",1,S,T,U,V,300,IBN:24555,INA:xibalba.l33t.codes:44510", "IBN xibalba.l33t.codes:24555", false},
      {",1,S,T,U,V,300,IBN,INA:[2001:db8::1]:24554", "IBN [2001:db8::1]:24554", true},
      {",1,S,T,U,V,300,IBN,INA:2001:db8::1", "IBN [2001:db8::1]:24554", true},
      {",1,S,T,U,V,300,IBN:[::1]:24555", "IBN [::1]:24555", true},
      {",1,S,T,U,V,300,ITN:host.example:60177", "ITN host.example:60177", false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const Endpoint& endpoint : lineEndpoints(c.line)) shown += (shown.empty() ? "" : ", ") + endpointText(endpoint);
    EXPECT_EQ(shown, c.endpoints) << c.line;
    EXPECT_EQ((flagFacts(c.line).protocols >> ipv6Protocol) & 1u, c.ipv6 ? 1u : 0u) << c.line;
  }
}

// The facts the summary counts agree with the endpoints and flags read in
// full, line by line: tricky lines, and every line of the real editions
// where they are at hand.
void expectFactsAgree(std::string_view line) {
  const FlagFacts facts = flagFacts(line);
  bool cm = false, internet = false;
  unsigned protocols = 0;
  for (const std::string_view flag : lineFlags(line)) {
    cm = cm || sameFlag(flag, "CM");
    if (sameFlag(flag, "INO4")) protocols |= 1u << ipv6Protocol;
  }
  for (const Endpoint& endpoint : lineEndpoints(line)) {
    if (endpoint.host.empty()) continue;
    internet = true;
    for (size_t k = 0; k < ipv6Protocol; ++k)
      if (endpoint.protocol == protocolNames[k]) protocols |= 1u << k;
    if (std::count(endpoint.host.begin(), endpoint.host.end(), ':') >= 2) protocols |= 1u << ipv6Protocol;
  }
  EXPECT_EQ(facts.cm, cm) << line;
  EXPECT_EQ(facts.internet, internet) << line;
  EXPECT_EQ(facts.protocols, protocols) << line;
}

// Each protocol an entry offers by an endpoint with a host, its own or the
// INA flag's or the system name's; IPv6 by a host so written or by INO4.
TEST(Flags, TheProtocolsAnEntryOffers) {
  const struct {
    const char* line;
    std::vector<const char*> offered;
  } cases[] = {
      {",1,S,T,U,V,300,IBN:a.example,ITN:a.example:2323,IFC", {"IBN", "ITN"}},
      {",1,S,T,U,V,300,IBN,IFT,IVM,INA:b.example", {"IBN", "IFT", "IVM"}},
      {",1,c.example,T,U,V,300,IFC", {"IFC"}},
      {",1,S,T,U,V,300,IBN,ITN:23", {}},
      {",1,S,T,U,V,300,IBN,INA:[2001:db8::1]", {"IBN", "IPv6"}},
      {",1,S,T,U,V,300,ibn:[2001:db8::2]:24555", {"IBN", "IPv6"}},
      {",1,S,T,U,V,300,IBN:d.example,INO4", {"IBN", "IPv6"}},
      {",1,S,T,U,V,300,INO4", {"IPv6"}},
      {",1,S,T,U,V,300,INA:[2001:db8::3]", {}},
  };
  for (const auto& c : cases) {
    std::vector<const char*> offered;
    for (size_t k = 0; k < protocolCount; ++k)
      if (flagFacts(c.line).protocols & (1u << k)) offered.push_back(protocolNames[k]);
    EXPECT_EQ(std::vector<std::string>(offered.begin(), offered.end()),
              std::vector<std::string>(c.offered.begin(), c.offered.end()))
        << c.line;
    expectFactsAgree(c.line);
  }
}

TEST(Flags, TheSummarysFactsAgreeWithTheFullReading) {
  const char* const lines[] = {
      ",1,a.example,T,U,V,300,IBN",           ",1,S,T,U,V,300,IBN,INA:,INA:x.example",
      ",1,S,T,U,V,300,IBN,INA:x.example",     ",1,S,T,U,V,300,INA:x.example,ITN:23",
      ",1,S,T,U,V,300,IBN:[::1]",
      ",1,S,T,U,V,300,cm,ibn:host.example\n", ",1,S,T,U,V",
      ",1,S,T,U,V,CM",                        "CM,1,S,T,U,V,300,ICM,INA",
      ",1,x.y,T,U,V,300,ITN,INA",             ",1,S,T,U,V,300,IBNX:a.example,IN:b.example",
  };
  for (const char* line : lines) expectFactsAgree(line);
  // The length is given because the text holds a NUL: without it the view would end after 17
  // characters, and the IBN flag behind the NUL would never be tried.
  expectFactsAgree(std::string_view(",1,S,T,U,V,300,CM\0,IBN:x.example", 32));
  const std::string shared = sharedNodelists();
  if (shared.empty()) return;
  for (const char* name : {"/TQW_20221201T144719_336.NL", "/world/NODELIST.122", "/world/Z2DAILY.067"}) {
    const std::string text = readFile(shared + name);
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
      // A last line without a line feed makes find return npos. Taking the text's size instead
      // ends the loop, where npos + 1 would wrap to 0 and start over.
      end = std::min(text.find('\n', start), text.size());
      expectFactsAgree(std::string_view(text).substr(start, end - start));
    }
  }
}

}  // namespace
