// A MIDI file's events as portSMF's reader decodes them, beside the same
// events as the import's own walk decodes them (midi_structure.h): the
// tests and the fuzz target hold the one to the other.
#pragma once

#include <string>
#include <vector>

#include "melody.h"
#include "midi_structure.h"

namespace melody {

// The events the notes are made of, with their track (from 1).
struct TrackEvent {
  int track = 0;
  MidiEvent event;
};

bool SameEvents(const std::vector<TrackEvent>& a,
                const std::vector<TrackEvent>& b);

// portSMF's reading of the file, chunks of kinds other than tracks left
// out as the import leaves them out; false with `problem` set where it
// stops.
bool PortsmfEvents(const std::string& bytes, std::vector<TrackEvent>* events,
                   Problem* problem);

// The import's reading, track after track.
bool WalkedEvents(const std::string& bytes, std::vector<TrackEvent>* events,
                  Problem* problem);

}  // namespace melody
