// The CRC an edition states in its first line, and the one its text has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct CrcCheck {
  bool stated = false;  // the first line states a CRC
  uint32_t statedValue = 0;
  uint16_t computed = 0;
  bool passes() const { return !stated || statedValue == computed; }
};

// What a failed check says, as the warning, the refusal of "/C" and the
// fault show it: "fails its CRC check: 12345 computed, 00001 stated".
std::string crcFailure(const CrcCheck& check);

// The CRC-16 of XMODEM (polynomial 0x1021, initial value 0, not reflected)
// carried on over more bytes.
uint16_t crc16(uint16_t crc, std::string_view bytes);

// The same by tables alone, as crc16 takes it on a processor without
// carry-less multiplication (and for short runs on any).
uint16_t crc16Tables(uint16_t crc, std::string_view bytes);

// The CRC a first line states: it is a comment (it begins with ";") and
// ends in a colon, optional blanks and one to five digits (";A ... Day
// number 003 : 02616"); false when it states none.
bool statedCrc(std::string_view firstLine, uint32_t& value);

// Checks a text when its first line states a CRC: the CRC of every byte
// after the first line's end up to the Ctrl-Z or the end of the text, each
// line end counted as CR LF whatever the text holds. Where the caller knows
// the text has no bare line feed, it is not looked for again.
CrcCheck checkEditionCrc(std::string_view text, bool mayHaveBareLineFeeds = true);

// What tells two editions apart: their text as the CRC check reads it,
// first line included (every line end as CR LF, up to the Ctrl-Z), hashed.
// A copy with LF line ends and the edition rebuilt from a nodediff are one.
// Where asked, whether the text has a bare line feed.
uint64_t editionIdentity(std::string_view text, bool* bareLineFeeds = nullptr);
