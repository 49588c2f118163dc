#include "report/report_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "base/format.h"
#include "console/fatal.h"
#include "platform/files.h"

namespace {

constexpr size_t flushThreshold = 64 * 1024;

}  // namespace

ReportFile::~ReportFile() {
  if (file.fd >= 0 && file.inPlace) writeAll(file.fd, buffer);
  discardReplaced(file);
}

bool createReport(ReportFile& report, const std::string& path, bool unnamedAllowed, const ReplacedTarget* target) {
  report.path = path.empty() ? "-" : path;
  report.buffer.clear();
  report.toStandardOutput = path.empty();
  if (report.toStandardOutput) return true;
  if (target) return openReplaced(report.file, *target, unnamedAllowed);
  return openReplaced(report.file, resolvePath(path), unnamedAllowed);
}

void reportWrite(ReportFile& report, std::string_view text) {
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    report.buffer.append(text, start, lf - start);
    report.buffer += "\r\n";
    start = lf + 1;
  }
  report.buffer.append(text, start, text.size() - start);
  if (report.buffer.size() >= flushThreshold) reportFlush(report);
}

void reportPrintf(ReportFile& report, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string_view text = formatText(format, args);
  va_end(args);
  reportWrite(report, text);
}

void reportNodeName(ReportFile& report, const NodeAddress& address, bool withNode) {
  appendNodeName(report.buffer, address, withNode);
}

void reportFlush(ReportFile& report) {
  if (report.file.fd < 0 || report.buffer.empty()) return;
  const bool written = writeAll(report.file.fd, report.buffer);
  const int error = errno;
  report.buffer.clear();
  if (!written) abortWriteError(report.path, reasonOf(error));
}

void finishReport(ReportFile& report) {
  if (report.toStandardOutput) {
    if (!writeAll(STDOUT_FILENO, report.buffer)) abortWriteError(report.path, reasonOf(errno));
    report.buffer.clear();
    return;
  }
  reportFlush(report);
  if (!prepareReplaced(report.file)) abortWriteError(report.path, reasonOf(report.file.error));
}
