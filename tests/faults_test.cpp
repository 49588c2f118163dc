// The checks of a nodelist line, kind by kind: a line with the fault and a
// near one without.
#include <gtest/gtest.h>

#include "nodelist/faults.h"

namespace {

// The kinds and details of a line's faults, "kind: detail" joined by " | ".
std::string faultsOf(std::string_view line, uint32_t earlierLine = 0) {
  // Stays empty for a line without faults, so a case that expects "" fails on anything reported.
  std::string text;
  // The loop keeps the order lineFaults returns, so the expected strings pin that order too. The
  // separator goes in only once text holds a fault.
  for (const LineFault& fault : lineFaults(line, earlierLine))
    text += (text.empty() ? "" : " | ") + std::string(fault.kind) + ": " + fault.detail;
  return text;
}

// Each case compares the whole string, so an unexpected extra fault fails it just as a missing one
// does. Repeats are found without regard to the flag's letter case and named once, in their first
// spelling: CM,XA,cm,V34,XA,CM gives "CM, XA". What follows a colon keeps its case, so
// INA:A.example and INA:a.example are two flags. A port alone is no host: IBN:99999 gives both
// no_address and endpoint.
TEST(LineFaults, EachKindIsFoundWhereItIsAndNotBesideIt) {
  // Ends in a bare IBN and must still pass. With S as the system name, as in the cases below, a
  // bare IBN is reported unless another flag such as INA:a.example brings a host.
  const std::string plain = ",1,Sys.example,Town,Sysop,1-555-0101,300,CM,IBN";
  // 27 characters stand before the Xs, 167 in all. Cut to 157 it is just short enough; cut to 158
  // it is one too long.
  const std::string longLine = ",1,S,T,U,-Unpublished-,300," + std::string(140, 'X');
  const struct {
    std::string line;
    const char* faults;
  } cases[] = {
      {plain, ""},
      {"Hub,1,S,T,U,-Unpublished-,300", ""},
      {"Hubb,1,S,T,U,-Unpublished-,300",
       "keyword: keyword \"Hubb\" is none of Zone, Region, Host, Hub, Pvt, Hold, Down"},
      {"hub,1,S,T,U,-Unpublished-,300",
       "keyword: keyword \"hub\" is none of Zone, Region, Host, Hub, Pvt, Hold, Down"},
      {",32767,S,T,U,-Unpublished-,300", ""},
      {",32768,S,T,U,-Unpublished-,300", "number: number \"32768\" is not from 1 to 32767"},
      {",0,S,T,U,-Unpublished-,300", "number: number \"0\" is not from 1 to 32767"},
      {",1a,S,T,U,-Unpublished-,300", "number: number \"1a\" is not from 1 to 32767"},
      {",1,S,T,U,-Unpublished-", "fields: 6 fields, fewer than seven"},
      {",1,S,T,U", "fields: 5 fields, fewer than seven"},
      {",1,S,T,U,1-555-0101,300", ""},
      {",1,S,T,U,15550101,300", ""},
      {",1,S,T,U,Unpublished,300", "phone: phone \"Unpublished\" is neither -Unpublished- nor digits joined by dashes"},
      {",1,S,T,U,1--555,300", "phone: phone \"1--555\" is neither -Unpublished- nor digits joined by dashes"},
      {",1,S,T,U,-1-555,300", "phone: phone \"-1-555\" is neither -Unpublished- nor digits joined by dashes"},
      {",1,S,T,U,+1-555,300", "phone: phone \"+1-555\" is neither -Unpublished- nor digits joined by dashes"},
      {",1,S,T,U,,300", "phone: phone \"\" is neither -Unpublished- nor digits joined by dashes"},
      {longLine.substr(0, 157), ""},
      {longLine.substr(0, 158), "length: 158 characters, more than 157"},
      {",1,S,T,U,-Unpublished-,300,X\tA", "characters: control character 0x09"},
      {std::string(",1,S\0,T,U,-Unpublished-,300,\r\x7F", 30), "characters: control characters 0x00, 0x0D, 0x7F"},
      {",1,S,T,U,-Unpublished-,300,CM,XA,cm,V34,XA,CM", "duplicate_flag: flag given twice: CM, XA"},
      // Flags that begin, go on and end alike, of one length, and one-letter flags.
      {",1,S,T,U,-Unpublished-,300,V32B,V42B,V32T,U,X", ""},
      {",1,S,T,U,-Unpublished-,300,V32b,V42B,V32B,U,u", "duplicate_flag: flag given twice: V32b, U"},
      {",1,S,T,U,-Unpublished-,300,INA:A.example,INA:a.example", ""},
      {",1,S,T,U,-Unpublished-,300,IBN:a.example,IBN:b.example", ""},
      {",1,S,T,U,-Unpublished-,300,IBN,ITN:23", "no_address: no host for IBN, ITN"},
      {",1,S,T,U,-Unpublished-,300,IBN,INA:a.example", ""},
      {",1,S,T,U,-Unpublished-,300,IBN:a.example:65535,IBN:2001:db8::2,ITN:b.example:23", ""},
      {",1,S,T,U,-Unpublished-,300,IBN:[::1]:99999,ITN:a.example:tel,IFC:70000",
       "no_address: no host for IFC | endpoint: port not from 0 to 65535 in IBN:[::1]:99999, ITN:a.example:tel, "
       "IFC:70000"},
      {"Hubb,0,S,T,U,555 1,300,IBN,IBN",
       "keyword: keyword \"Hubb\" is none of Zone, Region, Host, Hub, Pvt, Hold, Down | number: number \"0\" is not "
       "from 1 to 32767 | phone: phone \"555 1\" is neither -Unpublished- nor digits joined by dashes | "
       "duplicate_flag: flag given twice: IBN | no_address: no host for IBN"},
      {",1,S,T,U,-Unpublished-,300,IBN:99999,IBN:99999",
       "duplicate_flag: flag given twice: IBN:99999 | no_address: no host for IBN | endpoint: port not from 0 to "
       "65535 in IBN:99999, IBN:99999"},
  };
  // EXPECT_EQ goes on after a mismatch, so one run shows all failing cases, each with its line.
  for (const auto& c : cases) EXPECT_EQ(faultsOf(c.line), c.faults) << c.line;
  // The same line passes in the table, where earlierLine is 0: zero means that the address was not
  // given before.
  EXPECT_EQ(faultsOf(plain, 12), "duplicate: address given already on line 12");
  // The repeated address is reported ahead of the faults in the line's own text.
  EXPECT_EQ(faultsOf(",1,S,T,U", 3), "duplicate: address given already on line 3 | fields: 5 fields, fewer than seven");
}

// A hostile line of a million flags costs what its first flags cost: only
// they are checked for repeats and hosts.
TEST(LineFaults, AreCheckedInTheFirstFlagsOfAHugeLine) {
  std::string line = ",1,S,T,U,-Unpublished-,300";
  // Even k adds IBN:0, IBN:2 and so on, odd k adds CM. The ports all differ, which leaves CM as
  // the one repeat. From IBN:65536 on they are out of range, so the lack of an endpoint fault
  // shows that checking stopped before there.
  for (int k = 0; k < 1'000'000; ++k) line += k % 2 ? ",CM" : ",IBN:" + std::to_string(k);
  // The length is still that of the whole line, not of the part whose flags are checked.
  EXPECT_EQ(faultsOf(line), "length: " + std::to_string(line.size()) +
                                " characters, more than 157 | duplicate_flag: flag given twice: CM | no_address: no "
                                "host for " +
                                [] {
                                  std::string hosts;
                                  // The first 64 flags are k from 0 to 63, and the even half are
                                  // IBN, so the name is expected 32 times.
                                  for (int k = 0; k < 64; k += 2) hosts += (k ? ", IBN" : "IBN");
                                  return hosts;
                                }());
}

}  // namespace
