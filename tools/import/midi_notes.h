// The notes of a MIDI file from its events, whichever reader decodes them
// (portSMF's, or the structure walk's): each note-on paired with its
// note-off on its track, channel and key, timed through every tempo change
// once the whole file is read.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "melody.h"
#include "midi_timing.h"

namespace melody {

class MidiNotes {
 public:
  // False with `why` set for a format or a time division not read here.
  bool Header(int format, int division, std::string* why);
  void StartTrack() { ++track_; }
  int Track() const { return track_; }
  // `channel` 0 to 15 as in the file.  A note-on of velocity 0 is a
  // note-off; the same key struck again ends the note sounding.
  void NoteOn(long tick, int channel, int key, int velocity);
  void NoteOff(long tick, int channel, int key);
  void Tempo(long tick, long microseconds) {
    timing_.AddTempo(tick, microseconds);
  }
  // A text meta event: the first sequence or track name names the tune.
  void Text(int type, const std::string& text);
  // Ends the notes still sounding on the track.
  void EndTrack(long tick);
  // The notes that last, in seconds, and the name, into `melody`.
  void Finish(Melody* melody);

 private:
  // A note as read: in ticks, timed once every tempo change is known.
  struct TickNote {
    long start;
    long end;
    int key;
    int track;
    int channel;
  };
  std::vector<TickNote> notes_;
  std::string name_;
  MidiTiming timing_{96};
  int track_ = 0;
  // The notes sounding, by track, channel and key: indices into `notes_`.
  std::map<std::tuple<int, int, int>, std::size_t> open_;
};

}  // namespace melody
