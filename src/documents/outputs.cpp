#include "documents/outputs.h"

#include <cerrno>

#include "base/format.h"
#include "console/console.h"
#include "console/fatal.h"

namespace {

[[noreturn]] void refuseOverwrite(const Output& output, const std::string& nodelist) {
  tellWouldOverwrite(static_cast<OutputIndex>(output.kind - &outputKind(reportOutput)), output.path, "nodelist file %s",
                     nodelist);
  abortRun(exitRefused);
}

// Puts the finished outputs in place (one for standard output has no name
// to take). Every name is looked at first, and a name that has come to
// hold a nodelist or a folder ends the run before any output takes its
// name, so that last week's files stay together. Only a rename that fails
// even so leaves some replaced, and the console names them.
void putInPlace(const std::vector<Output*>& outputs, const std::vector<FileIdentity>& kept,
                const std::vector<std::string>& keptPaths) {
  for (const Output* output : outputs) {
    size_t keptAt = 0;
    const Commit look = checkReplaced(output->file, kept, &keptAt);
    if (look == Commit::WouldOverwrite) refuseOverwrite(*output, keptPaths[keptAt]);
    if (look == Commit::Failed) abortWriteError(output->path, reasonOf(errno));
  }
  // The renames first; a text written over its target, which cannot be
  // undone, only once every rename is done.
  std::string replaced;
  for (bool spooled : {false, true}) {
    for (Output* output : outputs) {
      if (output->file.spooled != spooled) continue;
      size_t keptAt = 0;
      const Commit commit = commitReplaced(output->file, kept, &keptAt);
      if (commit != Commit::Done && !replaced.empty())
        consolePrintf("Files already replaced: %s\n\r", visibleText(replaced).c_str());
      if (commit == Commit::Failed) abortWriteError(output->path, reasonOf(output->file.error));
      if (commit == Commit::WouldOverwrite) refuseOverwrite(*output, keptPaths[keptAt]);
      if (!output->file.target.inPlace) replaced += (replaced.empty() ? "" : ", ") + output->path;
    }
  }
}

}  // namespace

std::array<Output*, outputCount> outputsOf(Documents& documents) {
  return {&documents.report, &documents.json.output, &documents.page.output, &documents.database, &documents.nodediff};
}

void openOutputs(Documents& documents, const std::array<OutputRequest, outputCount>& requests, bool unnamedFiles) {
  const std::array<Output*, outputCount> outputs = outputsOf(documents);
  for (size_t k = 0; k < outputCount; ++k) {
    const OutputIndex index = static_cast<OutputIndex>(k);
    // A library that writes by name needs a regular file: a FIFO would
    // hold the run until a reader came.
    if (requests[k].wanted && outputKind(index).named && requests[k].target && requests[k].target->inPlace)
      abortWriteError(requests[k].path, "a database is written to a regular file only");
    if (requests[k].wanted && !outputKind(index).openedLate)
      openOutputAsked(*outputs[k], index, requests[k], unnamedFiles);
  }
}

void finishOutputs(Documents& documents, const std::array<OutputRequest, outputCount>& requests,
                   const std::vector<FileIdentity>& kept, const std::vector<std::string>& keptPaths) {
  const std::array<Output*, outputCount> outputs = outputsOf(documents);
  // Every output's last block goes out first, so that the disk takes them
  // all while the first is made ready.
  for (size_t k = 0; k < outputCount; ++k)
    if (requests[k].wanted) flushOutput(*outputs[k]);
  std::vector<Output*> named;
  for (size_t k = 0; k < outputCount; ++k) {
    if (!requests[k].wanted) continue;
    int error = 0;
    if (!finishOutput(*outputs[k], error))
      abortWriteError(outputs[k]->path, writeFailureReason(*outputs[k], error).c_str());
    if (!outputs[k]->toStandardOutput && !outputs[k]->file.target.inPlace) named.push_back(outputs[k]);
  }
  putInPlace(named, kept, keptPaths);
}

void tellWouldOverwrite(OutputIndex index, const std::string& path, const char* what, const std::string& file) {
  consolePrintf("%s %s would overwrite ", outputKind(index).what, visibleText(path).c_str());
  consolePrintf(what, visibleText(file).c_str());
  consolePrintf("\n\r");
}

std::string asidePath(const Output& output) {
  const ReplacedFile& file = output.file;
  if (file.tempName.empty()) return file.target.path;
  const int folder = file.spooled ? file.scratch.folder : file.target.folder;
  return "/proc/self/fd/" + std::to_string(folder) + "/" + file.tempName;
}

void openOutputAsked(Output& output, OutputIndex index, const OutputRequest& request, bool unnamedFiles) {
  if (!openOutput(output, index, request, unnamedFiles)) abortOpenError(output.path, reasonOf(errno));
}
