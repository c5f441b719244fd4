// What a simulated listener hears from the engine's streams: every sample
// played, at the time it sounds, and the tones in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace live::sim {

// One tone as heard: from its first sounding sample to its last, with the
// half cycles between.
struct Tone {
  double start = 0.0, end = 0.0;  // Sound times, ns.
  // The steadiness of its wave: the half cycles' longest departure from
  // their median, in samples.  A rewrite that does not carry on the synth
  // as it was leaves a half cycle out of step.
  double unevenness = 0.0;
  std::size_t halfCycles = 0;
  double halfCycle = 0.0;  // Their median, in samples: the pitch.
  // The tone's length as the line's: from the start of its first edge to
  // the start of its last (the band-limited edge's tail taken off).
  double Length() const;
};

class Recording {
 public:
  // A stream's samples, heard at `soundTime(sample)` ns; NaN: never heard
  // (skipped, or cut off by what sounded after it).
  void Add(const std::vector<float>& samples,
           const std::function<double(int64_t)>& soundTime);

  // The tones heard, in order.  A silence of a millisecond, a pause in the
  // sound, or a new stream ends one.
  std::vector<Tone> Tones() const;
  // When the last sound heard ended, to the last sample the synth's edge
  // moved at all, ns (0 when none).
  double LastSound() const;
  std::size_t Heard() const { return heard_.size(); }

 private:
  struct Sample {
    double time;
    float value;
    int stream;
  };
  std::vector<Sample> heard_;
  int streams_ = 0;
};

// How far a line's tone outlasts its line, in samples: the band-limited
// edge's tail.
double ToneTail();

}  // namespace live::sim
