// The comparison as a web page, through the real program, and read back from
// the DOM that a real browser (headless Chromium) builds of it.
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

using Json = nlohmann::json;

const char* const browser = "/usr/bin/chromium-headless-shell";

bool haveBrowser() { return access(browser, X_OK) == 0; }

// The browser's flags for a page read with the network shut off.
std::string offlineFlags() {
  return std::string(geteuid() == 0 ? " --no-sandbox" : "") +
         " --disable-gpu --host-resolver-rules='MAP * ~NOTFOUND' --proxy-server='127.0.0.1:9'";
}

// The DOM the browser built of a page, with the network shut off; a
// screenshot beside the page, where `screenshot` names one.
std::string domOf(const std::string& page, const std::string& screenshot = "") {
  const std::string flags = offlineFlags();
  const std::string dom = page + ".dom";
  std::string command = std::string(browser) + flags + " --dump-dom 'file://" + page + "' > '" + dom + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  if (!screenshot.empty()) {
    command = std::string(browser) + flags + " --window-size=1200,2600 --screenshot='" + screenshot + "' 'file://" +
              page + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  return readFile(dom);
}

// What a script, added at the end of a copy of the page, leaves in its
// <pre id="measured"> once a browser window of `width` pixels has run it.
Json measuredWith(const std::string& page, int width, const std::string& script) {
  const std::string copy = page + "." + std::to_string(width) + ".html";
  const std::string text = readFile(page);
  const size_t end = text.rfind("</body>");
  writeFile(copy, text.substr(0, end) + script + text.substr(end));
  const std::string flags = offlineFlags();
  const std::string dom = copy + ".dom";
  const std::string command = std::string(browser) + flags + " --window-size=" + std::to_string(width) +
                              ",900 --dump-dom 'file://" + copy + "' > '" + dom + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return nullptr;
  const std::string shown = readFile(dom);
  const std::string mark = "<pre id=\"measured\">";
  const size_t from = shown.find(mark);
  if (from == std::string::npos) return nullptr;
  const size_t start = from + mark.size();
  // A text node keeps its quotes as they are.
  return Json::parse(shown.substr(start, shown.find("</pre>", start) - start));
}

// What a browser window of `width` pixels makes of a page: a copy of it with
// a script that measures the document and the chart, and checks every
// contents link.
Json measuredAt(const std::string& page, int width) {
  const std::string script =
      "<script>(function(){const d=document.documentElement;const svg=document.querySelector('svg');"
      "let chart=0;if(svg){const t=svg.querySelector('text');const v=svg.viewBox.baseVal;"
      "chart=parseFloat(getComputedStyle(t).fontSize)*(v&&v.width?svg.getBoundingClientRect().width/v.width:1);}"
      "const b=document.body.getBoundingClientRect();const content=b.width-parseFloat(getComputedStyle("
      "document.body).paddingLeft)-parseFloat(getComputedStyle(document.body).paddingRight);"
      "let narrowest=1e9,widest=0;for(const c of document.querySelectorAll('svg.chart')){const r=c.getBoundingClientRect();"
      "narrowest=Math.min(narrowest,r.width/content);widest=Math.max(widest,r.right);}"
      "const unlabelled=[...document.querySelectorAll('tbody td:not(.none)')].filter(c=>!c.hasAttribute('data-label'))"
      ".length;"
      "const untitled=[...document.querySelectorAll('svg.chart .mark')].filter(m=>!m.querySelector('title')).length;"
      "const marks=document.querySelectorAll('svg.chart .mark').length;"
      "const links=[...document.querySelectorAll('nav a')].filter(a=>!document.getElementById("
      "a.getAttribute('href').slice(1))).length;"
      "const open={};for(const s of document.querySelectorAll('section'))open[s.id]=s.querySelector("
      "'details').open;"
      "let right=0;for(const e of document.querySelectorAll('table,svg'))right=Math.max(right,"
      "e.getBoundingClientRect().right);let boxes=0;for(const e of document.querySelectorAll('body *')){"
      "const o=getComputedStyle(e).overflowX;if((o=='auto'||o=='scroll')&&e.scrollWidth>e.clientWidth)++boxes;}"
      // Short words that must stand on one line, and the labels of cut bars
      // whose boxes run into another text's.
      "let wrapped=[];for(const c of document.querySelectorAll('td[data-label=Kind],td[data-label=Fault],td.date')){const r=document.createRange();"
      "r.selectNodeContents(c);if(new Set([...r.getClientRects()].map(x=>Math.round(x.top))).size>1)"
      "wrapped.push(c.textContent);}"
      "let overlaps=[];for(const c of document.querySelectorAll('svg.chart')){const t=[...c.querySelectorAll(':scope>text')];"
      "for(const i of t.keys())for(const j of t.keys()){if(i==j||!t[i].textContent.endsWith('(cut)'))continue;"
      "const a=t[i].getBBox(),b=t[j].getBBox();"
      "if(a.x<b.x+b.width&&b.x<a.x+a.width&&a.y<b.y+b.height&&b.y<a.y+a.height)"
      "overlaps.push(t[i].textContent+' / '+t[j].textContent);}}"
      "const p=document.createElement('pre');p.id='measured';p.textContent=JSON.stringify({scroll:d.scrollWidth,"
      "client:d.clientWidth,right:right,boxes:boxes,chart:chart,brokenLinks:links,open:open,"
      "charts:document.querySelectorAll('svg.chart').length,narrowest:narrowest,widest:widest,"
      "unlabelled:unlabelled,untitled:untitled,marks:marks,wrapped:wrapped,overlaps:overlaps});"
      "document.body.appendChild(p);})();"
      "</script>";
  return measuredWith(page, width, script);
}

// Whether a section is open once the browser has followed a link to
// `fragment` on the page.
bool openAfterVisiting(const std::string& page, const std::string& fragment, const std::string& section) {
  const std::string copy = page + ".visited.html";
  const std::string text = readFile(page);
  const size_t end = text.rfind("</body>");
  const std::string script =
      "<script>addEventListener('load',()=>setTimeout(()=>{const p=document.createElement('pre');p.id='measured';"
      "p.textContent=String(document.getElementById('" +
      section + "').querySelector('details').open);document.body.appendChild(p);},300));</script>";
  writeFile(copy, text.substr(0, end) + script + text.substr(end));
  const std::string flags = std::string(geteuid() == 0 ? " --no-sandbox" : "") +
                            " --disable-gpu --virtual-time-budget=2000 --host-resolver-rules='MAP * ~NOTFOUND'";
  const std::string dom = copy + ".dom";
  const std::string command =
      std::string(browser) + flags + " --dump-dom 'file://" + copy + "#" + fragment + "' > '" + dom + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  return readFile(dom).find("<pre id=\"measured\">true</pre>") != std::string::npos;
}

// At the widths of two phones, a laptop and a wide screen the page is no
// wider than the window, its chart's text is at least 11 pixels high and
// no cut bar's label runs into other text, and every contents link has its
// section; at a laptop's a fault's kind and a date stand on one line.
void expectFitsEveryWidth(const std::string& page) {
  for (int width : {360, 400, 1280, 1920}) {
    const Json measured = measuredAt(page, width);
    ASSERT_FALSE(measured.is_null()) << width;
    EXPECT_LE(measured["scroll"].get<int>(), measured["client"].get<int>()) << width << ": " << measured;
    EXPECT_LE(measured["right"].get<double>(), measured["client"].get<double>()) << width << ": " << measured;
    EXPECT_EQ(measured["boxes"], 0) << width << ": " << measured;
    if (measured["chart"].get<double>() != 0) {
      EXPECT_GE(measured["chart"].get<double>(), 11.0) << width;
    }
    EXPECT_EQ(measured["brokenLinks"], 0) << width;
    // Every chart fills the content column and no more, every mark of it
    // has its tooltip, and every cell of every table its label.
    if (measured["charts"].get<int>() > 0) {
      EXPECT_LE(measured["widest"].get<double>(), measured["client"].get<double>()) << width << ": " << measured;
      if (width == 1280) {
        EXPECT_GE(measured["narrowest"].get<double>(), 0.9) << measured;
      }
      EXPECT_GT(measured["marks"].get<int>(), 0) << width;
      EXPECT_EQ(measured["untitled"], 0) << width;
    }
    EXPECT_EQ(measured["unlabelled"], 0) << width;
    EXPECT_EQ(measured["overlaps"], Json::array()) << width;
    if (width == 1280) {
      EXPECT_EQ(measured["wrapped"], Json::array());
    }
  }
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
  EXPECT_NE(sectionOf(dom, "Summary by net").find("Zone 77, zone lines"), std::string::npos);
  expectFitsEveryWidth(page);
  // Ids stand once each.
  for (size_t at = dom.find(" id=\""); at != std::string::npos; at = dom.find(" id=\"", at + 1)) {
    const std::string id = dom.substr(at, dom.find('"', at + 5) + 1 - at);
    EXPECT_EQ(dom.find(id, at + 1), std::string::npos) << id;
  }
}

// A section opens with the page where it has at most 500 rows: 500 new
// nodes open, 501 excommunicated ones closed; the contents list links each.
TEST(WebPage, OpensASectionOfAtMost500Rows) {
  std::vector<std::string> newer = {"Zone,2,Z", "Host,5,N"}, older = {"Zone,2,Z", "Host,5,N"};
  const auto node = [](int k, const char* name) {
    return std::string(",").append(std::to_string(k)).append(name).append(",T,S,-Unpublished-,300,CM");
  };
  for (int k = 1; k <= 500; ++k) newer.push_back(node(k, ",New"));
  for (int k = 1001; k <= 1501; ++k) older.push_back(node(k, ",Gone"));
  TempDir dir;
  writeEditionPair(dir, newer, older);
  const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", "/Wpage.html"}, dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string page = readFile(dir / "page.html");
  EXPECT_NE(page.find("<section id=\"new\"><details open>"), std::string::npos);
  EXPECT_NE(page.find("<section id=\"excommunicated\"><details>"), std::string::npos);
  EXPECT_NE(page.find("<section id=\"hub_changes\"><details open>"), std::string::npos);
  EXPECT_NE(page.find("<li><a href=\"#excommunicated\">Excommunicated nodes</a> (501)</li>"), std::string::npos);
  EXPECT_LT(page.find("<nav>"), page.find("<section"));
  if (!haveBrowser()) GTEST_SKIP() << "no headless Chromium here";
  const Json measured = measuredAt(dir / "page.html", 1280);
  ASSERT_FALSE(measured.is_null());
  EXPECT_EQ(measured["open"]["new"], true);
  EXPECT_EQ(measured["open"]["excommunicated"], false);
  EXPECT_EQ(measured["brokenLinks"], 0);
  // A link to a node in the closed section opens it.
  EXPECT_TRUE(openAfterVisiting(dir / "page.html", "n2-5-1001", "excommunicated"));
  EXPECT_FALSE(openAfterVisiting(dir / "page.html", "new", "excommunicated"));
}

// The largest real comparison opens collapsed and fits, and so does a
// week of zone 2 with every explained section.
TEST(WebPage, RealPagesFitEveryWidth) {
  if (sharedNodelists().empty()) GTEST_SKIP() << "no real editions here";
  if (!haveBrowser()) GTEST_SKIP() << "no headless Chromium here";
  const struct {
    const char* newer;
    const char* older;
  } pairs[] = {{"world/Z2DAILY.067", "world/NODELIST.122"}, {"world/NODELIST.122", "world/NODELIST.003"}};
  for (const auto& pair : pairs) {
    TempDir dir;
    const ProgramRun result =
        runProgram({{"/1" + sharedNodelists() + "/" + pair.newer, "/2" + sharedNodelists() + "/" + pair.older, "/Z2",
                     "/B", "/E", "/F" + dir / "r.res", "/W" + dir / "page.html"},
                    dir.path,
                    "",
                    "y"});
    ASSERT_EQ(result.code, 0) << result.console;
    const std::string page = readFile(dir / "page.html");
    if (std::string(pair.newer) == "world/NODELIST.122") {
      EXPECT_NE(page.find("<section id=\"excommunicated\"><details>"), std::string::npos);
    }
    expectFitsEveryWidth(dir / "page.html");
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
  EXPECT_LT(page.find("id=\"n1-100-1\""), page.find("<section id=\"excommunicated\""));
  EXPECT_GT(page.find("id=\"n1-100-1-2\""), page.find("<section id=\"excommunicated\""));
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
      {{"/J-", "/W-"}, "Only one of the report, the JSON, the web page and the nodediff can go to standard output\n", 5},
      {{"/F-", "/W"}, "Only one of the report, the JSON, the web page and the nodediff can go to standard output\n", 5},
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

namespace {

// A history's page shows each node under its id, keeps markup as text,
// fetches nothing, and fits every width; so does the real network's.
TEST(WebPage, AHistoryPageFitsEveryWidthAndKeepsNodelistTextAsText) {
  if (!haveBrowser()) GTEST_SKIP() << "no headless Chromium here";
  TempDir dir;
  std::filesystem::create_directory(dir / "weeks");
  writeFile(dir / "weeks/NODELIST.001",
            nodelistText({";A Invented Nodelist for Friday, January 1, 2027 -- Day number 001", "Zone,2,Z,A,B,-,300",
                          "Host,5,N,A,B,-,300", ",1,<script>alert(1)</script>,Town,Sysop,-Unpublished-,300,CM"}));
  writeFile(dir / "weeks/NODELIST.008",
            nodelistText({";A Invented Nodelist for Friday, January 8, 2027 -- Day number 008", "Zone,2,Z,A,B,-,300",
                          "Host,5,N,A,B,-,300", ",1,<img src=x onerror=alert(2)>,Town,Sysop,-Unpublished-,300,CM"}));
  ProgramCall call;
  call.arguments = {"/T" + dir / "weeks", "/Z2", "/F" + dir / "h.res", "/W" + dir / "page.html"};
  call.directory = dir.path;
  const ProgramRun result = runProgram(call);
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string page = readFile(dir / "page.html");
  for (const char* fetching : {"<img", "<link", " src=\"", "http:", "https:"})
    EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
  // One script, the filter's, inline.
  EXPECT_EQ(page.find("<script", page.find("<script") + 1), std::string::npos);
  EXPECT_EQ(page.find("<script>\n(function () {\n"), page.find("<script"));
  const std::string dom = domOf(dir / "page.html");
  EXPECT_NE(dom.find("<tr id=\"n2-5-1\">"), std::string::npos) << dom;
  EXPECT_NE(dom.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(dom.find("<a href=\"#nodes\">"), std::string::npos);
  expectFitsEveryWidth(dir / "page.html");

  TempDir real;
  const std::string clone = cloneRealHistory(real);
  if (clone.empty()) return;
  call.arguments = {"/T" + clone, "/Z21", "/F" + real / "h.res", "/W" + real / "page.html"};
  call.directory = real.path;
  const ProgramRun history = runProgram(call);
  ASSERT_EQ(history.code, 0) << history.console;
  // More than 500 rows of events: the nodes open at a link to one.
  EXPECT_NE(readFile(real / "page.html").find("<section id=\"nodes\"><details>"), std::string::npos);
  expectFitsEveryWidth(real / "page.html");
  EXPECT_TRUE(openAfterVisiting(real / "page.html", "n21-1-104", "nodes"));
}

}  // namespace

namespace {

// A history's charts over three years: a label for each year it enters, a
// tooltip for every point and bar, and the first edition, where every node
// is new, cut instead of setting the scale.
TEST(WebPage, AHistorysChartsLabelTheirYearsAndTellEachPoint) {
  TempDir dir;
  const std::vector<std::string> first = {"Zone,2,Z,P,S,-Unpublished-,300,CM", "Host,5,N,P,S,-Unpublished-,300",
                                          ",1,A,P,S,-Unpublished-,300,IBN:a.example", ",2,B,P,S,-Unpublished-,300",
                                          ",3,C,P,S,-Unpublished-,300", ",4,D,P,S,-Unpublished-,300"};
  std::vector<std::string> second = first, third = first;
  second.push_back(",5,E,P,S,-Unpublished-,300,IBN:e.example");
  third.erase(third.begin() + 5);
  const struct {
    const char* name;
    std::vector<std::string> lines;
    time_t time;
  } editions[] = {{"A.360", first, 1766736000}, {"B.156", second, 1780646400}, {"C.008", third, 1799395200}};
  for (const auto& edition : editions) {
    writeFile(dir / edition.name, nodelistText(edition.lines));
    setFileTime(dir / edition.name, edition.time);
  }
  const ProgramRun run = runProgram({{"/T" + dir.path, "/Z2", "/W" + dir / "h.html"}, dir.path, "", ""});
  ASSERT_EQ(run.code, 0) << run.console;
  const std::string page = readFile(dir / "h.html");
  for (const char* text :
       {">2026</text>", ">2027</text>", "<title>2025-12-26: 6 entries</title>", "<title>2026-06-05: 7 entries</title>",
        "<title>2025-12-26: +6 new, -0 gone</title>", "<title>2027-01-08: +0 new, -2 gone</title>", "+6 (cut)</text>",
        "<title>2026-06-05: 28.6%, IBN</title>", "<title>2027-01-08: 0.0%, IPv6</title>"})
    EXPECT_NE(page.find(text), std::string::npos) << text;
  EXPECT_EQ(page.find(">2025</text>"), std::string::npos);  // the year it begins in is no year it enters
}

}  // namespace

namespace {

// Editions named as some networks name them, 60 characters long.
std::string longName(const std::string& stem) {
  std::string name = "INVENTED_NETWORK_NODELIST_" + stem;
  name.resize(56, '_');
  return name + ".001";
}

// With names of 60 characters a comparison's page and a history's fit a
// phone and a wide screen alike; a fault's kind and a date stand on one
// line; the first edition's cut bar keeps its number clear of the axis; a
// node's speed has its column, its flags begin after it; a CRC cell says
// "ok" or "fails"; an empty section says it found nothing.
TEST(WebPage, LongNamesWrapAndShortWordsStandWhole) {
  if (!haveBrowser()) GTEST_SKIP() << "no headless Chromium here";
  TempDir dir;
  std::filesystem::create_directory(dir / "weeks");
  std::vector<std::string> first = {";A Invented Nodelist for Friday, January 1, 2027 -- Day number 001 : 12345",
                                    "Zone,2,Z,P,S,-Unpublished-,300", "Host,5,N,P,S,-Unpublished-,300"};
  // Built piece by piece: GCC 12 warns falsely (-Wrestrict) of "," +
  // std::to_string(k) + ... in one expression.
  for (int k = 1; k <= 30; ++k) {
    std::string& line = first.emplace_back(",");
    line += std::to_string(k) + ",Sys" + std::to_string(k) + ",Town,Sysop,-Unpublished-,9600,CM";
  }
  // Twelve gone the next week: the scale's top label is "+15".
  std::vector<std::string> second(first.begin(), first.begin() + 21);
  second[0] = ";A Invented Nodelist for Friday, January 8, 2027 -- Day number 008";
  std::string many = ",40,Double,Town,Sysop,-Unpublished-,33600,CM,XA,CM";
  for (int k = 0; k < 12; ++k) many += ",INA:host" + std::to_string(k) + ".of.a.rather.long.name.example.org";
  second.push_back(many);
  std::vector<std::string> third = second;
  third[0] = ";A Invented Nodelist for Friday, January 15, 2027 -- Day number 015";
  third.push_back(",41,Other,Town,Sysop,-Unpublished-,33600,CM,XA,XA");
  const std::string names[] = {longName("FIRST"), longName("SECOND"), longName("THIRD")};
  writeFile(dir / "weeks/" + names[0], nodelistText(first));
  writeFile(dir / "weeks/" + names[1], nodelistText(second));
  writeFile(dir / "weeks/" + names[2], nodelistText(third));
  ProgramCall call;
  call.directory = dir.path;
  call.arguments = {"/T" + dir / "weeks", "/Z2", "/F" + dir / "h.res", "/W" + dir / "history.html"};
  ProgramRun run = runProgram(call);
  ASSERT_EQ(run.code, 0) << run.console;
  call.arguments = {"/1weeks/" + names[2], "/2weeks/" + names[1], "/Z2", "/B", "/E", "/Wcompared.html"};
  run = runProgram(call);
  ASSERT_EQ(run.code, 0) << run.console;

  const std::string history = readFile(dir / "history.html");
  EXPECT_NE(history.find("+32 (cut)</text>"), std::string::npos);
  EXPECT_NE(history.find("<td data-label=\"CRC\">fails</td>"), std::string::npos);
  EXPECT_NE(history.find("<td data-label=\"CRC\">none</td>"), std::string::npos);
  EXPECT_EQ(history.find("CRC: CRC"), std::string::npos);
  EXPECT_NE(history.find("<td data-label=\"Kind\" class=\"kind\">duplicate_flag</td>"), std::string::npos);
  expectFitsEveryWidth(dir / "history.html");

  const std::string compared = readFile(dir / "compared.html");
  EXPECT_NE(compared.find("<th>Phone</th><th>Speed</th><th>Flags</th>"), std::string::npos);
  EXPECT_NE(compared.find("<td data-label=\"Speed\">33600</td><td data-label=\"Flags\">CM,<wbr>XA,<wbr>XA</td>"),
            std::string::npos)
      << compared;
  const std::string hubs = sectionOf(compared, "Hub changes");
  EXPECT_NE(hubs.find("<tr><td class=\"none\" colspan=\"10\">No matching entries found</td></tr>"), std::string::npos)
      << hubs;
  expectFitsEveryWidth(dir / "compared.html");
}

}  // namespace

namespace {

// What stands of a history's page once `words` are typed into its filter,
// in a window of `width` pixels: the sysops' rows (name or address), the
// nodes whose rows stand, what the filter says, and whether its box and
// the page fit the window.
Json filteredAt(const std::string& page, int width, const std::string& words) {
  const std::string script =
      "<script>(function(){const i=document.querySelector('.filter input');i.value='" + words +
      "';i.dispatchEvent(new Event('input'));const shown=r=>r.getClientRects().length>0;"
      "const sysops=[...document.querySelectorAll('#sysops tbody tr')].filter(shown).map(r=>r.cells[0].textContent||"
      "r.cells[1].textContent);const nodes=[...document.querySelectorAll('#nodes tbody')].filter(b=>shown(b.rows[0]))"
      ".map(b=>b.rows[0].cells[0].textContent);const d=document.documentElement;"
      "const p=document.createElement('pre');p.id='measured';p.textContent=JSON.stringify({sysops:sysops,nodes:nodes,"
      "said:document.querySelector('.filter output').textContent,box:document.querySelector('.filter input')"
      ".getBoundingClientRect().right,client:d.clientWidth,scroll:d.scrollWidth});document.body.appendChild(p);})();"
      "</script>";
  return measuredWith(page, width, script);
}

// The filter above a history's nodes and sysops keeps the rows that hold
// every word typed, ignoring case and "_": a sysop's name leaves that
// sysop and their nodes. Without script the page is as it was: every row
// stands and no box is shown.
TEST(WebPage, AHistorysFilterKeepsTheRowsOfEveryWordTyped) {
  if (!haveBrowser()) GTEST_SKIP() << "no headless Chromium here";
  TempDir dir;
  std::filesystem::create_directory(dir / "weeks");
  const std::vector<std::string> first = {
      "Zone,2,Zone_Two,Here,Zed_Coord,-Unpublished-,300", "Host,5,Net_Five,There,Bob_Host,-Unpublished-,300",
      ",1,One_BBS,City,Ann_Smith,-Unpublished-,300", ",2,Two_BBS,Village,Ann_Smith,-Unpublished-,300",
      ",3,Three_BBS,Town,Carl_Two,-Unpublished-,300"};
  std::vector<std::string> second = first;
  second[1] = "Host,5,Net_Five,There,Bob_Host,-Unpublished-,9600";
  second[2] = ",1,One_BBS,City,Ann_Smith,-Unpublished-,9600";
  second[3] = ",2,Two_BBS,Village,Ann_Smith,-Unpublished-,9600";
  second[4] = ",3,Three_BBS,Town,Carl_Two,-Unpublished-,9600";
  writeFile(dir / "weeks/NODELIST.001",
            nodelistText(withCrc(";A Invented Nodelist for Friday, January 1, 2027 -- Day number 001", first)));
  writeFile(dir / "weeks/NODELIST.008",
            nodelistText(withCrc(";A Invented Nodelist for Friday, January 8, 2027 -- Day number 008", second)));
  const ProgramRun run =
      runProgram({{"/T" + dir / "weeks", "/Z2", "/F" + dir / "h.res", "/W" + dir / "page.html"}, dir.path, "", ""});
  ASSERT_EQ(run.code, 0) << run.console;
  const struct {
    const char* words;
    std::vector<std::string> sysops, nodes;
    const char* said;
  } cases[] = {
      {"ann smith", {"Ann_Smith", "2:5/1", "2:5/2"}, {"2:5/1", "2:5/2"}, "7 of 17 rows stand"},
      {"Ann_Smith", {"Ann_Smith", "2:5/1", "2:5/2"}, {"2:5/1", "2:5/2"}, "7 of 17 rows stand"},
      {"VILLAGE  ann", {}, {"2:5/2"}, "2 of 17 rows stand"},
      {"ann two_bbs", {"Ann_Smith", "2:5/2"}, {"2:5/2"}, "4 of 17 rows stand"},
      {"nobody", {}, {}, "0 of 17 rows stand"},
      {"", {"Ann_Smith", "2:5/1", "2:5/2", "Bob_Host", "2:5/0", "Carl_Two", "2:5/3", "Zed_Coord", "2:2/0"},
       {"2:5/0", "2:5/1", "2:5/2", "2:5/3"}, ""},
  };
  for (const auto& test : cases) {
    const Json shown = filteredAt(dir / "page.html", 360, test.words);
    ASSERT_FALSE(shown.is_null()) << test.words;
    EXPECT_EQ(shown["sysops"], Json(test.sysops)) << test.words;
    EXPECT_EQ(shown["nodes"], Json(test.nodes)) << test.words;
    EXPECT_EQ(shown["said"], std::string(test.said)) << test.words;
    EXPECT_LE(shown["box"].get<double>(), shown["client"].get<double>()) << test.words;
    EXPECT_LE(shown["scroll"].get<int>(), shown["client"].get<int>()) << test.words;
  }
  // Without script (the page's script taken out, as a browser without
  // script would skip it): every row, no box.
  const std::string page = readFile(dir / "page.html");
  const size_t script = page.find("<script>");
  ASSERT_NE(script, std::string::npos);
  writeFile(dir / "plain.html", page.substr(0, script) + page.substr(page.find("</script>") + 9));
  const std::string plain = domOf(dir / "plain.html");
  const auto rows = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("<tr"); at != std::string::npos; at = text.find("<tr", at + 1)) ++n;
    return n;
  };
  EXPECT_GT(rows(plain), 17u);
  EXPECT_EQ(rows(plain), rows(page));
  EXPECT_EQ(plain.find("class=\"filter\""), std::string::npos);
  EXPECT_EQ(plain.find(" hidden"), std::string::npos);
}

}  // namespace
