// The program with a stop between the stages of its run, for the fault
// tests. ZELKA_STOP_AT names the section before which it stops (new,
// excommunicated, hubs, lines), ZELKA_STOP_BY how: a signal number raised
// there, "pipe" for a console whose reader has gone, or "sleep" for a pause
// of 0.3 s. ZELKA_SWAP_LINK and
// ZELKA_SWAP_TARGET: just before the report is created, the first is made a
// symbolic link to the second, in place of what stood there.
// ZELKA_NAMED_TEXTS makes the new report a named file, as on file systems
// that cannot make unnamed ones.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "console/console.h"
#include "report/report.h"
#include "run/run.h"

namespace {

DifferenceKind stopAt = DifferenceKind::NewNode;
const char* stopBy = "";

void stop(DifferenceKind kind) {
  if (kind != stopAt) return;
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
  const char* link = std::getenv("ZELKA_SWAP_LINK");
  const char* target = std::getenv("ZELKA_SWAP_TARGET");
  const std::string aside = std::string(link) + ".swap";
  if (symlink(target, aside.c_str()) != 0 || rename(aside.c_str(), link) != 0) _exit(98);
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
  if (at && by) hooks.beforeSection = stop;
  hooks.unnamedFiles = !std::getenv("ZELKA_NAMED_TEXTS");
  if (std::getenv("ZELKA_SWAP_LINK") && std::getenv("ZELKA_SWAP_TARGET")) hooks.beforeReport = swapLink;
  consoleStart(STDERR_FILENO);
  const int code = runZelka(argc, argv, hooks);
  consoleFinish();
  return code;
}
