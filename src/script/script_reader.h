// Reading the tone script line by line.
//
// CR ends a line (an LF right after it belongs to the line end), Ctrl-Z ends
// the line and the script's data, and so does the end of the file.  Every
// other byte, LF alone included, is an ordinary character.
#pragma once

#include "platform/types.h"
#include "script/text_file.h"

enum : uint8_t {
  CarriageReturn = 0x0D,
  LineFeed = 0x0A,
  ControlZ = 0x1A,
};

// Reads the next line into `line` (at most 255 characters, the rest of a
// longer line dropped) and skips its line end.  A failed read request ends
// it at once with that request's error number.
ErrorNumber ReadScriptLine(TextFile* file, ShortString* line);

// `*atEnd` is true when no character is left or the next one is Ctrl-Z.
// Takes no character.
ErrorNumber EndOfScript(TextFile* file, bool* atEnd);
