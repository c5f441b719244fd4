// Reads an RTTTL ringtone: "name:d=4,o=5,b=125:8e6,8d6,4f#5,p,...".
//
// The defaults section sets the duration (d: 1, 2, 4, 8, 16 or 32, a
// whole note to a thirty-second), the octave (o: 0 to 8) and the tempo (b:
// quarter notes a minute, 1 to 9999); absent, they are d=4, o=6, b=63.  An
// RTX ringtone's loop count (l=) and style (s=: n, s or c) are read and
// ignored with a warning: the player repeats every script without end, and
// every note sounds its full length.  A note is [duration] letter [#] [.]
// [octave] [.]: letters a to g (any case), p for a rest, a dot for half as
// long again.  Octave 4 holds A4 = 440 Hz.  Blanks and line ends may stand
// between tokens.
#pragma once

#include <string>

#include "import_warnings.h"
#include "melody.h"

namespace melody {

// Hands the ringtone's notes to `sink` as it reads them (rests leave gaps;
// the melody ends where its last token, note or rest, ends) and its name to
// `name`.  False with `problem` set at the first token that is not RTTTL,
// its line and column in `where`, or when `sink` stops the reading.
bool ReadRtttl(const std::string& text, NoteSink* sink, WarningLog* warnings,
               std::string* name, Problem* problem);

}  // namespace melody
