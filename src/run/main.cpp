#include <unistd.h>

#include "console/console.h"
#include "run/run.h"

int main(int argc, char** argv) {
  consoleStart(STDERR_FILENO);
  int code = runZelka(argc, argv);
  consoleFinish();
  return code;
}
