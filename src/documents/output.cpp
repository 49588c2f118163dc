#include "documents/output.h"

#include <cerrno>

#include <unistd.h>

#include "console/fatal.h"
#include "platform/files.h"

namespace {

bool heldWhole(const Output& output) {
  return !output.kind || output.toStandardOutput || (output.file.inPlace && output.kind->heldInPlace);
}

void noteWriteFailure(Output& output) {
  if (!output.writeFailed) output.writeError = errno;
  output.writeFailed = true;
}

}  // namespace

// The report goes out in blocks as it is written, in place too, and stops
// the run at a failed write, as it always has; the JSON and the page are
// held whole where they cannot be written aside.
// A database is written by SQLite, by its name, never through a buffer.
const std::array<OutputKind, outputCount> outputKinds = {{
    {"/F", "Report file", "report", 64 * 1024, false, true, false, "\xFE History of the nodelist editions in ", 0},
    {"/J", "JSON file", "JSON", 256 * 1024, true, false, false, "{\"program\":\"ZELKA ", 0},
    {"/W", "Web page", "web page", 256 * 1024, true, false, false, "<meta name=\"generator\" content=\"ZELKA ",
     std::nullopt},
    // The application id in the header of a database ZELKA wrote.
    {"/Q", "Database file", "database", 64 * 1024, false, false, true, "ZELK", 68},
}};

bool isHistoryOutput(OutputIndex index, std::string_view head) {
  const OutputKind& kind = outputKind(index);
  if (kind.signatureAt) return head.substr(std::min(*kind.signatureAt, head.size())).starts_with(kind.signature);
  return head.substr(0, 1000).find(kind.signature) != std::string_view::npos;
}

Output::~Output() {
  if (file.fd >= 0 && file.inPlace && !heldWhole(*this) && !writeFailed) writeAll(file.fd, buffer);
  discardReplaced(file);
}

bool openOutput(Output& output, OutputIndex index, const OutputRequest& request, bool unnamedAllowed) {
  output.kind = &outputKinds[index];
  output.toStandardOutput = request.toStandardOutput;
  output.path = request.toStandardOutput ? "-" : request.path;
  if (request.toStandardOutput) return true;
  // "/F" with nothing after it is an empty name, which names no file.
  if (request.path.empty()) {
    errno = ENOENT;
    return false;
  }
  if (output.kind->named) unnamedAllowed = false;
  if (request.target) return openReplaced(output.file, *request.target, unnamedAllowed);
  return openReplaced(output.file, resolvePath(request.path), unnamedAllowed);
}

void flushOutput(Output& output) {
  if (output.buffer.empty() || !output.kind) return;
  if (heldWhole(output)) {
    output.held.push_back(std::move(output.buffer));
    output.buffer = std::string();
    return;
  }
  if (!output.writeFailed && !writeAll(output.file.fd, output.buffer)) noteWriteFailure(output);
  if (!output.writeFailed) startWriteOut(output.file);
  output.buffer.clear();
  if (output.writeFailed && output.kind->endsAtFailedWrite) abortWriteError(output.path, reasonOf(output.writeError));
}

bool finishOutput(Output& output, int& error) {
  flushOutput(output);
  if (heldWhole(output)) {
    const int fd = output.toStandardOutput ? STDOUT_FILENO : output.file.fd;
    for (const std::string& piece : output.held)
      if (!output.writeFailed && !writeAll(fd, piece)) noteWriteFailure(output);
    output.held.clear();
  }
  error = output.writeError;
  if (output.writeFailed) return false;
  if (output.toStandardOutput) return true;
  const bool prepared = prepareReplaced(output.file);
  error = output.file.error;
  return prepared;
}
