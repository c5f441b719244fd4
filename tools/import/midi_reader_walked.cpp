// The MIDI reader of a build without portSMF (the studio, when its source
// was not given to the build): the structure walk decodes the events.
#include "midi_notes.h"
#include "midi_reader.h"
#include "midi_structure.h"

namespace melody {

bool ReadMidi(const std::string& bytes, Melody* melody, Problem* problem) {
  MidiNotes notes;
  if (!WalkMidi(bytes, &notes, problem)) return false;
  notes.Finish(melody);
  return true;
}

}  // namespace melody
