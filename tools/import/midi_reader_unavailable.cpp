// The MIDI reader of a build without portSMF's sources (the studio, when
// none were given to its build): every MIDI file is refused, saying so.
#include "midi_reader.h"

namespace melody {

bool ReadMidi(const std::string&, Melody*, Problem* problem) {
  problem->where = "";
  problem->why =
      "MIDI files are read by tonescript-import; this build has no MIDI "
      "reader (it was built without portSMF)";
  return false;
}

}  // namespace melody
