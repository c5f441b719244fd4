// A MIDI file's clock: ticks to seconds, through the tempo changes of
// every track (a tempo change in any track sets the tempo for all), or
// through SMPTE frames, where tempo changes do not count.
#pragma once

#include <cstdint>
#include <vector>

namespace melody {

class MidiTiming {
 public:
  // `division` as the header gives it: ticks per quarter note, or with its
  // top bit set, the negative frame rate (-24, -25, -29 for 29.97, -30) in
  // the high byte and the ticks per frame in the low byte.
  explicit MidiTiming(uint16_t division);

  // False when the division cannot time anything (0 ticks, an unknown
  // frame rate).
  bool Valid() const {
    return ticksPerSecondSmpte_ > 0 || ticksPerQuarter_ > 0;
  }
  bool Smpte() const { return ticksPerSecondSmpte_ > 0; }

  // From `tick` on, a quarter note lasts `microseconds`.  Any order.
  void AddTempo(long tick, long microseconds);

  // Seconds at `tick`; AddTempo must not be called after the first use.
  double Seconds(long tick);

 private:
  struct Change {
    long tick;
    long microseconds;
  };
  void Prepare();

  long ticksPerQuarter_ = 0;
  double ticksPerSecondSmpte_ = 0.0;
  std::vector<Change> changes_;
  // Seconds at each change, once prepared.
  std::vector<double> secondsAt_;
  bool prepared_ = false;
};

}  // namespace melody
