#include "documents/report_file.h"

#include <cstdarg>

#include "base/format.h"

void reportWrite(ReportFile& report, std::string_view text) {
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    report.buffer.append(text, start, lf - start);
    report.buffer += "\r\n";
    start = lf + 1;
  }
  report.buffer.append(text, start, text.size() - start);
  flushWhenFull(report);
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

void reportFlush(ReportFile& report) { flushOutput(report); }
