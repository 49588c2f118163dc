// The program with a stop between the stages of its run, for the fault
// tests. ZELKA_STOP_AT names the section before which it stops (new,
// excommunicated, hubs, lines), ZELKA_STOP_BY how: a signal number raised
// there, "pipe" for a console whose reader has gone, or "sleep" for a pause
// of 0.3 s. ZELKA_SWAP_LINK and
// ZELKA_SWAP_TARGET: just before the report is created, the first is made a
// symbolic link to the second, in place of what stood there.
// ZELKA_PUT_AT and ZELKA_PUT: once the report and the other files are
// created, before the first section, a folder ("folder") or a hard link to
// the file ZELKA_PUT names is made at the first.
// ZELKA_REPLACE and ZELKA_REPLACE_WITH: between a history's two passes, the
// second file takes the first one's name.
// ZELKA_NAMED_TEXTS makes the new report a named file, as on file systems
// that cannot make unnamed ones.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "report/report.h"
#include "run/run.h"

namespace {

DifferenceKind stopAt = DifferenceKind::NewNode;
const char* stopBy = "";

void put() {
  const char* at = std::getenv("ZELKA_PUT_AT");
  const char* put = std::getenv("ZELKA_PUT");
  if (!at || !put) return;
  const bool made = std::strcmp(put, "folder") == 0 ? mkdir(at, 0755) == 0 : ::link(put, at) == 0;
  if (!made) _exit(97);
}

void beforeSection(DifferenceKind kind) {
  if (kind == DifferenceKind::NewNode) put();
  if (kind != stopAt || !*stopBy) return;
  if (std::strcmp(stopBy, "sleep") == 0) {
    usleep(300'000);
    return;
  }
  if (std::strcmp(stopBy, "pipe") == 0) {
    int ends[2];
    if (pipe(ends) != 0) _exit(99);
    close(ends[0]);
    dup2(ends[1], STDERR_FILENO);
    consoleWrite("a console nobody reads\n\r");
    return;
  }
  raise(std::atoi(stopBy));
}

void swapLink() {
  const char* swapped = std::getenv("ZELKA_SWAP_LINK");
  const char* target = std::getenv("ZELKA_SWAP_TARGET");
  if (swapped && target) {
    const std::string aside = std::string(swapped) + ".swap";
    if (symlink(target, aside.c_str()) != 0 || rename(aside.c_str(), swapped) != 0) _exit(98);
  }
}

void betweenPasses() {
  const char* replaced = std::getenv("ZELKA_REPLACE");
  const char* with = std::getenv("ZELKA_REPLACE_WITH");
  if (replaced && with && rename(with, replaced) != 0) _exit(96);
}

}  // namespace

int main(int argc, char** argv) {
  const char* at = std::getenv("ZELKA_STOP_AT");
  const char* by = std::getenv("ZELKA_STOP_BY");
  if (at && by) {
    const struct {
      const char* name;
      DifferenceKind kind;
    } sections[] = {{"new", DifferenceKind::NewNode},
                    {"excommunicated", DifferenceKind::ExcommunicatedNode},
                    {"hubs", DifferenceKind::HubChange},
                    {"lines", DifferenceKind::LineChange}};
    for (const auto& section : sections)
      if (std::strcmp(at, section.name) == 0) stopAt = section.kind;
    stopBy = by;
  }
  ReportHooks hooks;
  hooks.beforeSection = beforeSection;
  hooks.unnamedFiles = !std::getenv("ZELKA_NAMED_TEXTS");
  hooks.beforeReport = swapLink;
  hooks.betweenPasses = betweenPasses;
  consoleStart(STDERR_FILENO);
  const int code = runZelka(argc, argv, hooks);
  consoleFinish();
  return code;
}
