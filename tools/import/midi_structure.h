// The structure of a Standard MIDI File, walked event by event.  It is
// checked before portSMF reads the file, since portSMF's reader trusts what
// a file says (a tempo change of fewer than three bytes is read beyond its
// end, one of none through a null pointer): a damaged file is refused here,
// with the byte and the track where it goes wrong.
#pragma once

#include <string>

#include "melody.h"
#include "midi_notes.h"

namespace melody {

// True when `bytes` are a header chunk and the tracks it announces, each
// a sequence of whole events that portSMF reads safely; false with
// `problem` set otherwise.
bool CheckMidiStructure(const std::string& bytes, Problem* problem);

// The same walk, handing `notes` every note, tempo change, name and track
// end: a reader of its own, for a build without portSMF (the studio), and
// the measure portSMF's reading is tested against.
bool WalkMidi(const std::string& bytes, MidiNotes* notes, Problem* problem);

}  // namespace melody
