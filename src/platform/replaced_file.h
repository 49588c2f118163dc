// A file written aside and put in place whole when it is complete, so that
// a run that fails leaves the file it would have replaced as it was, and no
// stray file beside it. A path that names no regular file (a terminal, a
// FIFO, /dev/stdout) is written in place, as it stands.
#pragma once

#include <string>

struct ReplacedFile {
  int fd = -1;
  std::string target;    // the real path that takes the new text
  std::string tempPath;  // the name the text has until it takes the target's; "" while it has none
  bool inPlace = false;  // written where it stands
  bool unnamed = false;  // made without a name (O_TMPFILE), which vanishes with the process
  bool failed = false;   // a step failed: the text does not take the target's place
  int removalSlot = -1;  // where a signal finds the temporary name to remove
};

// Opens the file at a real path for a new text; false, with errno, when it
// cannot be had: where the target could not be written in place either (a
// read-only file, a folder that cannot take a new file). A new text takes
// the permissions a new file gets; an existing file's permissions and owner
// pass to its new text. A symbolic link stays, and its target takes the new
// text. `unnamedAllowed`: the new text is made without a name where the file
// system can (tests turn it off to try the named text that other file
// systems get).
bool openReplaced(ReplacedFile& file, const std::string& realPath, bool unnamedAllowed = true);

// Makes the complete text ready to take the target's place: its data on the
// disk (fsync), a name of its own beside the target, the file closed. False
// on failure (the permissions could not be passed on, the data could not be
// written out), the target then as it was. A file written in place is done
// here.
bool prepareReplaced(ReplacedFile& file);

// Puts the text in place of the target, preparing it first where that was
// not done; false on failure, the target then as it was.
bool commitReplaced(ReplacedFile& file);

// Drops the new text, the target left as it was; a file written in place
// only closes.
void discardReplaced(ReplacedFile& file);
