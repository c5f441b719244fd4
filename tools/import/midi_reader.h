// Reads a Standard MIDI File (formats 0 and 1) into its notes, through
// portSMF's reader of the file's chunks and events (running status,
// meta and system-exclusive events); the notes are timed here, through
// every tempo change, or SMPTE frames.  A build without portSMF links
// midi_reader_walked.cpp instead, the structure walk's own decoding.
#pragma once

#include <string>

#include "melody.h"

namespace melody {

// Fills `melody` with every note of the file, its track and channel; a
// note-on with velocity 0 is a note-off, a note still on at the end of its
// track ends there.  False with `problem` set (the byte where reading
// stopped, and why) for a file that is not a complete MIDI file of format
// 0 or 1.
bool ReadMidi(const std::string& bytes, Melody* melody, Problem* problem);

}  // namespace melody
