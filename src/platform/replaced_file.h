// A file written aside and put in place whole when it is complete, so that
// a run that fails leaves the file it would have replaced as it was, and no
// stray file beside it. A path that names no regular file (a terminal, a
// FIFO, /dev/stdout on a pipe), and a file in a folder that takes no new
// file, get their text from a scratch file at the end (spooled).
//
// Where the text goes is told once (resolveTarget): symbolic links are
// followed to a final name in a folder, and that folder is held open; the
// text is made aside in it and takes the name in it at the end, so a link
// put in the name's place meanwhile is replaced, never followed.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

// The name of a text made aside for a target's name: ".NAME.zelka-PID-N",
// of at most 247 bytes (a database's journal name adds 8), as much of NAME
// kept as fits.
std::string asideName(const std::string& target, long pid, unsigned long number);

// Whether a name is one that asideName made for this target's name.
bool isAsideName(const std::string& name, const std::string& target);

struct ReplacedTarget {
  int folder = -1;       // the final name's folder, held open
  std::string name;      // the final name in it
  std::string path;      // the real path as given: where a spooled text goes when `inPlace`
  bool inPlace = false;  // no regular file: its text is written into it where it stands
  ReplacedTarget() = default;
  ReplacedTarget(const ReplacedTarget&) = delete;
  ReplacedTarget& operator=(const ReplacedTarget&) = delete;
  ReplacedTarget(ReplacedTarget&& other) noexcept;
  ReplacedTarget& operator=(ReplacedTarget&& other) noexcept;
  ~ReplacedTarget();  // lets the folder go
};

// Tells where a new text for a real path goes; false, with errno, when the
// final name's folder cannot be had.
bool resolveTarget(ReplacedTarget& target, const std::string& realPath);

struct ReplacedFile {
  int fd = -1;
  ReplacedTarget target;
  // Made in a scratch file of the temporary folder, and written over the
  // target (or where it stands) only at the end: where the target's folder
  // takes no new file, where the target is no regular file (a FIFO, a
  // device), and for standard output.
  bool spooled = false;
  ReplacedTarget scratch;  // the scratch file's folder, held open where it is made under a name
  std::string tempName;    // the text's name in its folder until it takes the target's or goes; "" while it has none
  int lockFd = -1;         // holds the lock on the named text while the run lives
  bool unnamed = false;    // made without a name (O_TMPFILE), which vanishes with the process
  bool failed = false;     // a step failed: the text does not take the target's place
  int error = 0;           // the system's error number for the first step that failed
  int removalSlot = -1;    // where a signal finds the temporary name to remove
};

// Opens a new text for the target; false, with errno, when it cannot be had:
// where the target could not be written either (a read-only file, a folder
// that cannot take a new file and no file to write over). A new text takes
// the permissions a new file gets; an existing file's permissions and owner
// pass to its new text, and one written over keeps its own. `unnamedAllowed`:
// the new text is made without a name where the file system can (tests turn
// it off to try the named text that other file systems get, and a database,
// which its library opens by name, needs one). Files that a run killed left
// aside for the target, held by no live run, are removed first.
bool openReplaced(ReplacedFile& file, const ReplacedTarget& target, bool unnamedAllowed = true);

// The same for a real path, its target told now.
bool openReplaced(ReplacedFile& file, const std::string& realPath, bool unnamedAllowed = true);

// A text with no target, spooled for standard output (copySpooled).
bool openSpooled(ReplacedFile& file, bool unnamedAllowed = true);

// Writes a spooled text whole to a descriptor; false, with errno, when it
// cannot.
bool copySpooled(const ReplacedFile& file, int toFd);

// Starts putting what is written of a text aside on the disk, without
// waiting for it: the fsync that prepares it then has less to wait for, and
// the disk works while the run makes the rest. Nothing for a file written
// in place.
void startWriteOut(const ReplacedFile& file);

// Makes the complete text ready to take the target's place: its data on the
// disk (fsync), a name of its own beside the target, the file closed. False
// on failure (the permissions could not be passed on, the data could not be
// written out), the target then as it was. A spooled text waits as it is.
bool prepareReplaced(ReplacedFile& file);

enum class Commit { Done, Failed, WouldOverwrite };

// Looks at the target's name as it stands now, without following links:
// WouldOverwrite where it holds one of the `kept` files (its index in
// `keptAt`), Failed where it holds a folder, which no text can replace
// (errno EISDIR). A target that is no regular file: Done.
Commit checkReplaced(const ReplacedFile& file, const std::vector<FileIdentity>& kept = {}, size_t* keptAt = nullptr);

// Puts the text in place of the target, preparing it first where that was
// not done. WouldOverwrite: the name now holds one of the `kept` files (its
// index in `keptAt`), which is left as it is; Failed: the target as it was.
// A spooled text is written over the target where it stands (the file
// opened without following a link, checked, locked, written from its start,
// cut to its length and put on the disk), or into the FIFO or device: the
// last step of a run, after every rename.
Commit commitReplaced(ReplacedFile& file, const std::vector<FileIdentity>& kept = {}, size_t* keptAt = nullptr);

// Drops the new text, the target left as it was.
void discardReplaced(ReplacedFile& file);
