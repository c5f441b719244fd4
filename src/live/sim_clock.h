// A simulated device's own clock, for the engine's test bench: when each
// sample of a stream is taken, at a rate off the nominal one, through
// stalls (the device stops for a while), jumps (it skips samples it never
// plays) and callbacks that come early or late.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace live::sim {

class SimClock {
 public:
  // Sample 0 is taken at `start` (ns), the next ones `rate` per second.
  SimClock(double start, double rate);

  // The samples taken by `time`.
  double PositionAt(double time) const;
  // When sample `position` is taken; for a skipped one, the time of the
  // jump that skipped it.
  double TimeOf(double position) const;
  bool Skipped(double position) const;

  // From `at` on (after every earlier disturbance) the device stops for
  // `length` ns, or skips `frames` samples at once.
  void Stall(double at, double length);
  void Jump(double at, double frames);
  // From `at` on it takes `rate` samples a second.
  void ChangeRate(double at, double rate);

  double Rate() const { return pieces_.back().rate * 1e9; }

 private:
  struct Piece {
    double time, position, rate;  // From `time` on, `rate` per ns.
  };
  std::vector<Piece> pieces_;
};

// How late (or, negative, early) a callback or a wake-up comes: uniform
// within [-early, late], with a spike of `spike` every `spikeEvery` calls.
class Jitter {
 public:
  Jitter(uint32_t seed, double late, double early = 0.0, int spikeEvery = 0,
         double spike = 0.0)
      : random_(seed),
        spread_(-early, late),
        spikeEvery_(spikeEvery),
        spike_(spike) {}
  double Next();

 private:
  std::mt19937 random_;
  std::uniform_real_distribution<double> spread_;
  int spikeEvery_;
  double spike_;
  int count_ = 0;
};

}  // namespace live::sim
