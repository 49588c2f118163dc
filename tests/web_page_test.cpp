// The comparison as a web page, through the real program, and read back from
// the DOM that a real browser (headless Chromium) builds of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

using Json = nlohmann::json;

const char* const browser = "/usr/bin/chromium-headless-shell";

bool haveBrowser() { return access(browser, X_OK) == 0; }

// The DOM the browser built of a page, with the network shut off; a
// screenshot beside the page, where `screenshot` names one.
std::string domOf(const std::string& page, const std::string& screenshot = "") {
  const std::string flags = std::string(geteuid() == 0 ? " --no-sandbox" : "") +
                            " --disable-gpu --host-resolver-rules='MAP * ~NOTFOUND' --proxy-server='127.0.0.1:9'";
  const std::string dom = page + ".dom";
  std::string command =
      std::string(browser) + flags + " --dump-dom 'file://" + page + "' > '" + dom + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  if (!screenshot.empty()) {
    command = std::string(browser) + flags + " --window-size=1200,2600 --screenshot='" + screenshot + "' 'file://" +
              page + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  return readFile(dom);
}

// The sample editions, as the demo compares them.
struct Samples {
  TempDir dir;
  Samples() {
    for (const char* name : {"NODELIST.343", "NODELIST.350"})
      writeFile(dir / name, readFile(std::string(ZELKA_SOURCE_DIR) + "/samples/" + name));
    setFileTime(dir / "NODELIST.343", 1'000'000'000);
  }
  ProgramRun run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"/1NODELIST.350", "/2NODELIST.343", "/Z77"});
    return runProgram({arguments, dir.path, "", ""});
  }
};

// The part of the page that a section's heading opens.
std::string sectionOf(const std::string& page, const std::string& title) {
  const size_t from = page.find("<h2>" + title + " ");
  if (from == std::string::npos) return "";
  return page.substr(from, page.find("</section>", from) - from);
}

TEST(WebPage, ShowsEveryNodeOfTheComparisonInItsSectionUnderItsAddress) {
  if (!haveBrowser()) GTEST_SKIP() << "no headless Chromium here";
  Samples samples;
  const ProgramRun result = samples.run({"/B", "/D", "/E", "/Jweek.json", "/Wweek.html"});
  ASSERT_EQ(result.code, 0) << result.console;
  const Json document = Json::parse(readFile(samples.dir / "week.json"));
  const std::string page = samples.dir / "week.html";
  const std::string dom = domOf(page, samples.dir / "week.png");
  ASSERT_FALSE(dom.empty());
  const struct {
    const char* member;
    const char* title;
  } sections[] = {{"new", "New nodes"},
                  {"excommunicated", "Excommunicated nodes"},
                  {"hub_changes", "Hub changes"},
                  {"changed_lines", "Changes in node lines"}};
  for (const auto& section : sections) {
    const std::string shown = sectionOf(dom, section.title);
    ASSERT_FALSE(shown.empty()) << section.title;
    const size_t count = document[section.member].size();
    EXPECT_NE(shown.find("<small>(" + std::to_string(count) + ")</small>"), std::string::npos) << section.title;
    for (const Json& node : document[section.member]) {
      const std::string address = node["address"];
      EXPECT_NE(shown.find(">" + address + "</a>"), std::string::npos) << section.title << " " << address;
      std::string id = "n" + address;
      for (char& c : id)
        if (c == ':' || c == '/') c = '-';
      EXPECT_NE(dom.find("id=\"" + id + "\""), std::string::npos) << address;
    }
  }
  // Stargazer moved: its row among the moved nodes links both halves.
  const std::string moved = sectionOf(dom, "Nodes that moved");
  EXPECT_NE(moved.find("href=\"#n77-701-3\""), std::string::npos) << moved;
  EXPECT_NE(moved.find("href=\"#n77-710-3\""), std::string::npos) << moved;
  // The explained sections, the chart among them.
  for (const char* title : {"Summary by net", "Internet address changes", "Node numbers given to another system",
                            "Faults new in this edition"})
    EXPECT_FALSE(sectionOf(dom, title).empty()) << title;
  EXPECT_NE(sectionOf(dom, "Summary by net").find("<svg"), std::string::npos);
  // Ids stand once each.
  for (size_t at = dom.find(" id=\""); at != std::string::npos; at = dom.find(" id=\"", at + 1)) {
    const std::string id = dom.substr(at, dom.find('"', at + 5) + 1 - at);
    EXPECT_EQ(dom.find(id, at + 1), std::string::npos) << id;
  }
}

// A name that is markup stays text, and the page asks for nothing beyond
// itself: no script, style sheet, font or image is fetched.
TEST(WebPage, ShowsMarkupAsTextAndFetchesNothing) {
  if (!haveBrowser()) GTEST_SKIP() << "no headless Chromium here";
  TempDir dir;
  writeEditionPair(dir,
                   {"Zone,2,Z", "Host,5,N", ",1,<script>alert(1)</script>,\"Town\"&Co,Sysop,-Unpublished-,300,CM",
                    ",2,<img src=x onerror=alert(2)>,Town,Sysop,-Unpublished-,300,CM"},
                   {"Zone,2,Z", "Host,5,N"});
  const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", "/E", "/W-"}, dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string& page = result.output;
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  for (const char* fetching : {"<script", "<img", "<link", "<iframe", " src=\"", "@import", "http:", "https:"})
    EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
  for (size_t at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1))
    EXPECT_EQ(page[at + 6], '#') << page.substr(at, 40);
  for (size_t at = page.find("url("); at != std::string::npos; at = page.find("url(", at + 1))
    EXPECT_EQ(page[at + 4], '#') << page.substr(at, 40);
  // Alone in a folder of its own, with the network shut off.
  TempDir alone;
  writeFile(alone / "page.html", page);
  const std::string dom = domOf(alone / "page.html");
  ASSERT_FALSE(dom.empty());
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_NE(dom.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << dom;
  EXPECT_NE(dom.find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
  EXPECT_NE(dom.find("\"Town\"&amp;Co"), std::string::npos);
}

// A net that moved to another region keeps its FTN addresses: the second
// entry of an address takes "-2" after the id, and the move links both.
TEST(WebPage, GivesAnotherEntryOfTheSameAddressAnIdOfItsOwn) {
  TempDir dir;
  writeEditionPair(dir, {"Zone,1,Z", "Region,11,R", "Host,100,N", ",1,Alpha,Town,Carl,-Unpublished-,300,CM"},
                   {"Zone,1,Z", "Region,10,R", "Host,100,N", ",1,Alpha,Town,Carl,-Unpublished-,300,CM"});
  const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z1", "/B", "/W-"}, dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string& page = result.output;
  for (const char* id : {"n1-100-1", "n1-100-1-2", "n1-100-0", "n1-100-0-2"})
    EXPECT_NE(page.find(std::string("<tr id=\"") + id + "\">"), std::string::npos) << id;
  EXPECT_LT(page.find("id=\"n1-100-1\""), page.find("Excommunicated nodes"));
  EXPECT_GT(page.find("id=\"n1-100-1-2\""), page.find("Excommunicated nodes"));
  const std::string moved = sectionOf(page, "Nodes that moved");
  EXPECT_NE(moved.find("href=\"#n1-100-1-2\""), std::string::npos) << moved;
  EXPECT_NE(moved.find("href=\"#n1-100-1\""), std::string::npos) << moved;
}

// The page's path is checked like the JSON's, it may be standard output,
// and a page that cannot be written leaves last week's report.
TEST(WebPage, IsRefusedWhereItWouldOverwriteAndFailsAsAWriteError) {
  const std::string aborted = "ERROR! Aborting ZELKA\n";
  const struct {
    std::vector<std::string> arguments;
    std::string message;  // "@" stands for the folder
    int code;
  } cases[] = {
      {{"/Wnodelist.350"}, "Web page nodelist.350 would overwrite nodelist file @/NODELIST.350\n", 5},
      {{"/Wzelka.res"}, "Web page zelka.res would overwrite report file @/ZELKA.RES\n", 5},
      {{"/JOUT.JSON", "/W./OUT.JSON"}, "Web page ./OUT.JSON would overwrite JSON file OUT.JSON\n", 5},
      {{"/J-", "/W-"}, "Only one of the report, the JSON and the web page can go to standard output\n", 5},
      {{"/F-", "/W"}, "Only one of the report, the JSON and the web page can go to standard output\n", 5},
      {{"/W/dev/full"}, "Error writing file \"/dev/full\": No space left on device\n", 3},
  };
  for (const auto& c : cases) {
    Samples samples;
    writeFile(samples.dir / "ZELKA.RES", "last week's report\r\n");
    std::vector<std::string> arguments = {"/B"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun result = samples.run(arguments);
    std::string message = c.message;
    if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, samples.dir.path);
    EXPECT_EQ(result.code, c.code) << c.arguments.back();
    EXPECT_NE(result.console.find(message + aborted), std::string::npos) << result.console;
    EXPECT_EQ(readFile(samples.dir / "ZELKA.RES"), "last week's report\r\n") << c.arguments.back();
  }
  // To standard output, whole, and the report in its place.
  Samples samples;
  const ProgramRun result = samples.run({"/B", "/W-"});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(result.output.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(result.output.find("</html>\n"), std::string::npos);
  EXPECT_NE(readFile(samples.dir / "ZELKA.RES").find("Brief Report"), std::string::npos);
}

}  // namespace
