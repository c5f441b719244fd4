// A simulated sound card for the engine's test bench, fed as a card is
// through ALSA: a buffer that starts playing once the first write has
// filled it, refilled a period at a time by a thread that wakes when the
// device has room, late by its scheduling.  Its clock is its own
// (sim_clock.h): off the nominal rate, with stalls and jumps.  No depth:
// it never rewrites, and each change is placed a lead ahead of its moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "live/sim_clock.h"
#include "live/sim_recording.h"
#include "live/sound_engine.h"

namespace live::sim {

struct DeviceSetup {
  double rateError = 0.0;  // 0.03: the card runs 3 % fast.
  std::size_t period = SoundEngine::SampleRate / 200;  // 5 ms
  std::size_t buffer = SoundEngine::SampleRate / 50;   // 20 ms
  int64_t lead = 5000000;
  bool calm = false;  // As DeviceClock::Reset: a card close to its rate.
  // The feeding thread wakes up to this late, and now and then by a spike.
  double late = 1e6;
  int spikeEvery = 0;
  double spike = 0.0;
  uint32_t seed = 1;
};

class SimDevice {
 public:
  // Opens the stream at `now`, as an output opens: the engine's stream
  // starts, and its first write awaits the script.
  SimDevice(SoundEngine* engine, const DeviceSetup& setup, int64_t now);

  int64_t NextEvent() const;
  // The feeding thread's round, at `now` (NextEvent() or later).
  void Step(int64_t now);

  // From `at` on the card stops for `length` ns, or skips `frames` samples
  // (its position jumps forward).  At most one of each, after the start.
  void StallAt(int64_t at, int64_t length) {
    stall_ = {at, static_cast<double>(length)};
  }
  void JumpAt(int64_t at, double frames) { jump_ = {at, frames}; }

  // The output closes the stream at `at`: the rest of the card's buffer
  // is never heard.
  void Close(int64_t at);

  // The stream's samples as heard.
  void AddTo(Recording* recording) const;
  // How long the card takes to play what it holds at `now`, as the
  // output asks it (its delay).
  int64_t Latency(int64_t now) const;
  // When the first sample sounded (0 before it did).
  int64_t Started() const { return started_; }
  const std::vector<float>& Samples() const { return samples_; }

 private:
  static constexpr int64_t Never = std::numeric_limits<int64_t>::max();
  struct Event {
    int64_t at;
    double amount;
  };

  // When the device has room for a period, by its clock.
  double RoomAt() const;
  void ApplyDisturbances(int64_t now);

  SoundEngine* engine_;
  DeviceSetup setup_;
  double rate_;
  Jitter late_;
  std::optional<SimClock> clock_;
  int64_t started_ = 0;
  int64_t wake_ = Never;
  int64_t closed_ = Never;
  std::vector<float> samples_;
  std::optional<Event> stall_, jump_;
};

}  // namespace live::sim
