// How fast an audio device really takes samples, against the steady
// clock (time_units.h).
//
// A sound card runs on its own crystal: a typical one is 20 to 100 ppm off
// the system's clock, a USB one up to 1,000 ppm, and a paced capture driver
// can be a few per cent off.  Placing changes at the nominal rate would make
// every tone that much too short or too long, and the lead ahead of the
// device would run out (or grow) without bound.
//
// The clock is a second-order delay-locked loop over the callbacks: each
// callback is a noisy sample of "the device asks for stream position n at
// time t".  The loop filters the scheduling jitter out of those samples and
// gives a smooth, continuous mapping between time and stream position whose
// slope is the device's true rate.  Its bandwidth starts wide, so that a
// card several per cent off is caught within a second, and narrows to a
// tenth of a hertz, where a millisecond of jitter moves the mapping by
// microseconds.
#pragma once

#include <cstdint>

namespace live {

class DeviceClock {
 public:
  explicit DeviceClock(double nominalRate);

  // Forgets the device (a new stream starts at position 0).  `calm`: the
  // device is known to be close to its nominal rate (a sound server's
  // stream), whose callbacks come with far more jitter than a card's; the
  // loop's bandwidth is then a twentieth.
  void Reset(bool calm = false);

  // A callback at monotonic `now` (ns) that asks for samples up to stream
  // position `end` (exclusive).  A callback far off the estimate (the device
  // stalled, the machine slept) takes the loop's phase afresh and keeps its
  // rate.
  void Update(int64_t now, int64_t end);

  // The device's pace moved at once (a server moved the stream to a sink
  // that works closer to or further ahead of its card): the next update
  // takes the loop's phase afresh and keeps its rate.
  void TakePhaseAfresh() { phaseAfresh_ = true; }

  bool Started() const { return started_; }

  // The stream position the device asks for at monotonic `time`, and the
  // inverse.  Both are smooth between updates.
  double PositionAt(double time) const;
  double TimeOf(double position) const;

  // Samples per second of monotonic time.
  double Rate() const { return 1e9 / period_; }

 private:
  // Update's phases: the first update, a phase taken afresh, the rate
  // measured outright (true when that took the update), one loop step.
  void Start(int64_t now, int64_t end);
  void TakePhase(int64_t now);
  bool MeasureRate(int64_t now, int64_t end);
  void LoopStep(double frames, double span, double predicted, double error);

  double nominalPeriod_;  // ns per sample at the nominal rate.
  bool started_ = false;
  int64_t position_ = 0;    // The last update's stream position...
  double time_ = 0.0;       // ... and the filtered time of it.
  double period_ = 0.0;     // ns per sample, filtered.
  double lockedFor_ = 0.0;  // ns since the loop took its phase.
  double bandwidthScale_ = 1.0;
  bool phaseAfresh_ = false;
  // The first update since the loop took its phase, and whether the rate
  // has been measured from there.
  double firstTime_ = 0.0;
  int64_t firstPosition_ = 0;
  bool measured_ = false;
  int updates_ = 0;
  // Updates since the phase was taken.
  int sincePhase_ = 1;
  // A least-squares line of time against position over the callbacks the
  // rate is measured from, both relative to the first of them.
  struct Fit {
    int count = 0;
    double x = 0.0, y = 0.0, xx = 0.0, xy = 0.0;
    void Add(double position, double time) {
      ++count;
      x += position;
      y += time;
      xx += position * position;
      xy += position * time;
    }
    double Slope() const { return (count * xy - x * y) / (count * xx - x * x); }
    // The line's time at `position`, with the given slope.
    double At(double position, double slope) const {
      return (y - slope * x) / count + slope * position;
    }
  };
  Fit fit_;
};

}  // namespace live
