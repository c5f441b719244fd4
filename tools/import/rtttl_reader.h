// Reads an RTTTL ringtone: "name:d=4,o=5,b=125:8e6,8d6,4f#5,p,...".
//
// The defaults section sets the duration (d: 1, 2, 4, 8, 16 or 32, a
// whole note to a thirty-second), the octave (o: 0 to 8) and the tempo (b:
// quarter notes a minute); absent, they are d=4, o=6, b=63.  A note is
// [duration] letter [#] [.] [octave] [.]: letters a to g (any case), p for
// a rest, a dot for half as long again.  Octave 4 holds A4 = 440 Hz.
// Blanks and line ends may stand between tokens.
#pragma once

#include <string>

#include "melody.h"

namespace melody {

// Fills `melody` with the ringtone's notes (rests leave gaps); false with
// `problem` set at the first token that is not RTTTL, its line and column
// in `where`.
bool ReadRtttl(const std::string& text, Melody* melody, Problem* problem);

}  // namespace melody
