#include <csignal>

#include <unistd.h>

#include "console/console.h"
#include "run/run.h"

int main(int argc, char** argv) {
  // A file size limit (ulimit -f) is then a write error, as a full disk is,
  // instead of an end that leaves no message.
  std::signal(SIGXFSZ, SIG_IGN);
  consoleStart(STDERR_FILENO);
  int code = runZelka(argc, argv);
  consoleFinish();
  return code;
}
