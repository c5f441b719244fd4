// A MIDI file's clock, read in the order of its ticks: ticks to Time,
// through the tempo changes of every track (a tempo change in any track
// sets the tempo for all), or through SMPTE frames, where tempo changes do
// not count.  Times are exact: a unit is a microsecond's share of a tick
// (the quarter note's ticks times 1,000,000 to the second), or a tick of
// SMPTE time (a thousand-and-first of one at 29.97 frames a second).
#pragma once

#include <cstdint>

#include "melody.h"

namespace melody {

class MidiTiming {
 public:
  // `division` as the header gives it: ticks per quarter note, or with its
  // top bit set, the negative frame rate (-24, -25, -29 for 29.97, -30) in
  // the high byte and the ticks per frame in the low byte.
  explicit MidiTiming(uint16_t division);

  // False when the division cannot time anything (0 ticks, an unknown
  // frame rate).
  bool Valid() const { return unitsPerSecond_ > 0; }
  bool Smpte() const { return smpte_; }
  int64_t UnitsPerSecond() const { return unitsPerSecond_; }

  // From `tick` on, a quarter note lasts `microseconds` (none: ignored).
  // Ticks never go back.
  void Tempo(long tick, long microseconds);

  // The time at `tick`, no earlier than the last tempo change; held at
  // the largest Time where it would go beyond.
  Time At(long tick) const;

 private:
  bool smpte_ = false;
  int64_t unitsPerSecond_ = 0;
  // SMPTE: units a tick.
  int64_t unitsPerTick_ = 1;
  // Ticks a quarter note: the tempo's time at the last change.
  long changeTick_ = 0;
  Time changeTime_ = 0;
  long microseconds_ = 500000;  // 120 beats a minute until a change
};

}  // namespace melody
