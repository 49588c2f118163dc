// The console: every message, the one question and the progress counters.
//
// The layer keeps a model of the screen (the cursor's column and the text of
// the cursor's line) and shows it either on a terminal or as a transcript of
// finished lines. In console texts "\n" moves down and keeps the column, "\r"
// returns to column 0.
#pragma once

#include <string_view>

#include "base/node_address.h"

// A terminal drawn with escape sequences, one drawn with carriage returns
// and blanks only (TERM=dumb or unset), or a transcript of finished lines.
// On a terminal a finished line wraps; a progress counter, and a line not
// yet finished, are cut to its width.
enum class ConsoleBackend { Terminal, PlainTerminal, Transcript };

// Starts the console on a descriptor: a terminal when it is a tty, else a
// transcript.
void consoleStart(int fd);

// Starts the console with a chosen backend and width (width matters for the
// terminal only). For tests and for the start above.
void consoleStartWith(ConsoleBackend backend, int fd, int width);

// Formats like printf and puts the characters at the cursor.
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Puts the characters at the cursor.
void consoleWrite(std::string_view text);

// Blanks the cursor's line from the cursor to its end; the cursor stays.
void consoleClearEol();

// A progress counter: consoleClearEol, then the node's name
// ("Zone 1, Net 2, Node 3") and "\r". Cheap enough to call for every line of
// the largest nodelist.
void showEntryProgress(const NodeAddress& address);

// Waits for one key and returns its byte, without echo or Enter on a
// terminal; 0 at the end of input.
int consoleGetKey();

// Puts the question at the cursor and waits for one key. When the key comes
// from a terminal that the console is not on (standard error sent to a log),
// the question is written to that terminal too.
int consoleAsk(std::string_view question);

// Brings the screen up to date and writes out what is pending. Called at the
// end of the process; the transcript then writes the cursor's line if it
// holds anything but blanks.
void consoleFinish();
