// Reads a Standard MIDI File (formats 0 and 1): its structure checked
// whole first (midi_structure.h), then its tracks read side by side in the
// order of their ticks, so that every note is handed on as it starts and
// ends and nothing but the notes sounding is kept, however long the file.
#pragma once

#include <string>

#include "melody.h"

namespace melody {

// Hands every note of the file, its track and channel, to `sink`, and the
// first sequence or track name to `name`.  False with `problem` set (the
// byte where reading stopped, and why) for a file that is not a complete
// MIDI file of format 0 or 1, or when `sink` stops the reading.
bool ReadMidi(const std::string& bytes, NoteSink* sink, std::string* name,
              Problem* problem);

}  // namespace melody
