// The notes of a MIDI file from its events, read in the order of their
// ticks across every track: each note-on paired with its note-off on its
// track, channel and key, and handed on timed, a note as it starts (once
// every event of its tick is read, so that a note that lasts no tick is
// left out) and as it ends.
#pragma once

#include <cstddef>
#include <map>
#include <tuple>

#include "melody.h"
#include "midi_structure.h"
#include "midi_timing.h"

namespace melody {

// The most notes that sound at once in a file read here, however many
// tracks it has: the notes sounding are all the import keeps.
constexpr std::size_t MostNotesSounding = 10000;

class MidiNotes {
 public:
  MidiNotes(MidiTiming* timing, NoteSink* sink)
      : timing_(timing), sink_(sink) {}

  // An event of track `track` (from 1), no earlier than the one before; of
  // events at the same tick, the tracks' in their order.  A note-on of
  // velocity 0 is a note-off; the same key struck again ends the note
  // sounding.  False when the sink stops the reading, or more than
  // MostNotesSounding notes would sound.
  bool Event(int track, const MidiEvent& event, Problem* problem);
  // Ends the notes still sounding on `track`, at the tick of its last event.
  bool TrackEnds(int track, Problem* problem);
  // After every track has ended.
  bool Finish(Problem* problem);

 private:
  using Sounding = std::tuple<int, int, int>;  // track, channel, key
  struct Open {
    SourceNote note;
    long tick;
  };
  bool StartsAtTick(Problem* problem);
  bool Close(std::map<Sounding, Open>::iterator open, Problem* problem);
  bool Strike(int track, const MidiEvent& event, Problem* problem);

  MidiTiming* timing_;
  NoteSink* sink_;
  long tick_ = 0;
  uint64_t struck_ = 0;
  std::map<Sounding, Open> open_;
  // The notes struck at `tick_`, by the order struck: handed on when the
  // tick is over.
  std::map<uint64_t, Sounding> struckNow_;
};

}  // namespace melody
