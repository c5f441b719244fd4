// The structure of a Standard MIDI File checked before portSMF reads it:
// its reader trusts what a file says (a tempo change of fewer than three
// bytes is read beyond its end, one of none through a null pointer), so a
// damaged file is refused here, with the byte and the track where it goes
// wrong.
#pragma once

#include <string>

#include "melody.h"

namespace melody {

// True when `bytes` are a header chunk and the tracks it announces, each
// a sequence of whole events that portSMF reads safely; false with
// `problem` set otherwise.
bool CheckMidiStructure(const std::string& bytes, Problem* problem);

}  // namespace melody
