// One edition of a nodelist as a run holds it. At the probe its file is read
// whole into memory (a packed edition unpacked, a nodediff applied); after
// that no stage touches the file, so the report is the report of the bytes
// as read, whatever happens to the file meanwhile.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "nodelist/edition_crc.h"
#include "nodelist/index.h"
#include "nodelist/stated_date.h"
#include "platform/files.h"
#include "platform/text_bytes.h"

// How an edition's text was had: as it stood, unpacked, or rebuilt from a
// nodediff.
enum class EditionForm { Bare, Packed, Nodediff };

// Its word in the JSON's and the database's "source": "bare", "packed",
// "nodediff".
inline const char* formName(EditionForm form) {
  static const char* const names[] = {"bare", "packed", "nodediff"};
  return names[static_cast<int>(form)];
}

struct Edition {
  std::string name;        // the base name that messages and the report show
  std::string path;        // as typed, or joined to the program directory: for messages
  std::string openedPath;  // the file opened, absolute, each name as found on disk
  time_t date = 0;         // the file's time of last write, or the packed member's
  EditionForm form = EditionForm::Bare;
  TextBytes bytes;        // the text as stored
  FileIdentity identity;  // the file it was read from
  CrcCheck crc;           // what its first line states, checked at the probe
  StatedDate stated;      // the date and day number its first line states
  NodeList list;          // its entries in range, once loaded
};

// The largest edition a run reads: a guard against archive bombs and stray
// files, far above the largest real edition ever (under 4 MB).
constexpr uint64_t largestEdition = uint64_t{256} << 20;

enum class FileRead { Read, NotOpened, Failed, Changed, TooLarge };

// Reads the regular file at a stored path whole into `bytes`, with its time
// of last write. Changed: its length, time of last write or time of last
// change differed after the read from before it. TooLarge: over
// largestEdition, and not read. `error`: the system's error number where a
// call failed; 0 where the file was no regular file or changed.
FileRead readEditionFile(const std::string& path, std::string& bytes, time_t& modified,
                         FileIdentity* identity = nullptr, int* error = nullptr, FileState* state = nullptr);
// The same for a path a folder's walk gave, opened exactly as it stands.
FileRead readWalkedFile(const std::string& realPath, std::string& bytes, time_t& modified,
                        FileIdentity* identity = nullptr, int* error = nullptr, FileState* state = nullptr);
// The same into a block of its own, as a comparison reads its editions.
FileRead readEditionFile(const std::string& path, TextBytes& bytes, time_t& modified, FileIdentity* identity = nullptr,
                         int* error = nullptr, FileState* state = nullptr);
