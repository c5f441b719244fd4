#include "script/script_reader.h"

#include "script/short_string.h"

namespace {

// Takes the characters of the line up to its end, or until 255 are held.
ErrorNumber TakeLineText(TextFile* file, ShortString* line) {
  for (;;) {
    bool available = false;
    uint8_t c = 0;
    ErrorNumber error = PeekCharacter(file, &available, &c);
    if (error != 0 || !available) return error;
    if (c == CarriageReturn || c == ControlZ) return 0;
    if (line->Length == ShortStringCapacity) return 0;
    TakeCharacter(file);
    AppendCharacter(line, c);
  }
}

// Drops what is left of the line, up to and including its CR and an LF right
// after it.  A Ctrl-Z stays where it is, for EndOfScript to see.
ErrorNumber SkipLineEnd(TextFile* file) {
  for (;;) {
    bool available = false;
    uint8_t c = 0;
    ErrorNumber error = PeekCharacter(file, &available, &c);
    if (error != 0 || !available || c == ControlZ) return error;
    TakeCharacter(file);
    if (c != CarriageReturn) continue;
    error = PeekCharacter(file, &available, &c);
    if (error == 0 && available && c == LineFeed) TakeCharacter(file);
    return error;
  }
}

}  // namespace

ErrorNumber ReadScriptLine(TextFile* file, ShortString* line) {
  line->Length = 0;
  ErrorNumber error = TakeLineText(file, line);
  if (error != 0) return error;
  return SkipLineEnd(file);
}

ErrorNumber EndOfScript(TextFile* file, bool* atEnd) {
  bool available = false;
  uint8_t c = 0;
  ErrorNumber error = PeekCharacter(file, &available, &c);
  *atEnd = !available || c == ControlZ;
  return error;
}
