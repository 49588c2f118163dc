#include "documents/output.h"

#include <cerrno>

#include <unistd.h>

#include "console/fatal.h"
#include "platform/files.h"
#include "platform/scratch_file.h"

namespace {

void noteWriteFailure(Output& output) {
  if (!output.writeFailed) output.writeError = errno;
  output.writeFailed = true;
}

}  // namespace

// The report goes out in blocks as it is written and stops the run at a
// failed write, as it always has; the JSON and the page go out in larger
// blocks. A database is written by SQLite, by its name, never through a
// buffer, and its file is made only when it is written.
const std::array<OutputKind, outputCount> outputKinds = {{
    {"/F", "Report file", "report", 64 * 1024, true, false, false, true, "\xFE History of the nodelist editions in ",
     0},
    {"/J", "JSON file", "JSON", 256 * 1024, false, false, false, true, "{\"program\":\"ZELKA ", 0},
    {"/W", "Web page", "web page", 256 * 1024, false, false, false, true, "<meta name=\"generator\" content=\"ZELKA ",
     std::nullopt},
    // The application id in the header of a database ZELKA wrote.
    {"/Q", "Database file", "database", 64 * 1024, false, true, true, false, "ZELK", 68},
    // A comparison's only: no history's output.
    {"/M", "Nodediff file", "nodediff", 64 * 1024, false, false, false, true, "", 0},
}};

bool isHistoryOutput(OutputIndex index, std::string_view head) {
  const OutputKind& kind = outputKind(index);
  if (kind.signature.empty()) return false;
  if (kind.signatureAt) return head.substr(std::min(*kind.signatureAt, head.size())).starts_with(kind.signature);
  return head.substr(0, 1000).find(kind.signature) != std::string_view::npos;
}

Output::~Output() { discardReplaced(file); }

bool openOutput(Output& output, OutputIndex index, const OutputRequest& request, bool unnamedAllowed) {
  output.kind = &outputKinds[index];
  output.toStandardOutput = request.toStandardOutput;
  output.path = request.toStandardOutput ? "-" : request.path;
  if (output.kind->named) unnamedAllowed = false;
  if (request.toStandardOutput) return openSpooled(output.file, unnamedAllowed);
  // "/F" with nothing after it is an empty name, which names no file.
  if (request.path.empty()) {
    errno = ENOENT;
    return false;
  }
  if (request.target) return openReplaced(output.file, *request.target, unnamedAllowed);
  return openReplaced(output.file, resolvePath(request.path), unnamedAllowed);
}

std::string writeFailureReason(const Output& output, int error) {
  std::string reason = reasonOf(error);
  if (output.failedInScratch) reason += " (its text made in " + scratchFolder() + ")";
  return reason;
}

void flushOutput(Output& output) {
  if (output.buffer.empty() || !output.kind) return;
  if (!output.writeFailed && !writeAll(output.file.fd, output.buffer)) {
    noteWriteFailure(output);
    output.failedInScratch = output.file.spooled;
  }
  if (!output.writeFailed) startWriteOut(output.file);
  output.buffer.clear();
  if (output.writeFailed && output.kind->endsAtFailedWrite)
    abortWriteError(output.path, writeFailureReason(output, output.writeError).c_str());
}

bool finishOutput(Output& output, int& error) {
  flushOutput(output);
  // Standard output, a FIFO or a device takes its text now, before any
  // file takes its name.
  if (!output.writeFailed && output.toStandardOutput && !copySpooled(output.file, STDOUT_FILENO))
    noteWriteFailure(output);
  if (!output.writeFailed && output.file.target.inPlace && commitReplaced(output.file) != Commit::Done) {
    errno = output.file.error;
    noteWriteFailure(output);
  }
  error = output.writeError;
  if (output.writeFailed) return false;
  if (output.toStandardOutput || output.file.target.inPlace) return true;
  const bool prepared = prepareReplaced(output.file);
  error = output.file.error;
  return prepared;
}
