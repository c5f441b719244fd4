// The engine's test bench: the real engine between a simulated player's
// thread and simulated outputs (sim_device.h, sim_server.h), run in time
// order on the bench's own clock, far faster than real time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "live/sim_player.h"
#include "live/sim_recording.h"
#include "live/sim_server.h"
#include "live/sound_drain.h"
#include "live/sound_engine.h"
#include "live/time_units.h"

namespace live::sim {

constexpr int64_t Ms = NanosecondsPerMillisecond;

struct Bench;

// The drain's waits on the bench's clock.
template <typename Output>
struct DrainWaits {
  Bench* bench;
  Output* output;
  int64_t Now() const;
  template <typename Going>
  bool While(Going going, int64_t until);
};

struct Bench {
  // `lateness`: how late the player's thread wakes at most (the engine's
  // leads cover it); 0: on time, as on an idle machine.
  explicit Bench(uint32_t seed = 1, int64_t lateness = 2 * Ms)
      : seed(seed), lateness(lateness) {
    engine.SetPlayerLateness(lateness);
  }

  void Play(std::vector<Line> script, int64_t at) {
    player.emplace(&engine, std::move(script), lateness, seed);
    now = std::max(now, at);
    player->Begin(at);
  }

  // Runs the player and `outputs` (each with NextEvent() and Step(now)) in
  // time order up to `until`.
  template <typename... Outputs>
  void Run(int64_t until, Outputs&... outputs) {
    for (;;) {
      int64_t next = player ? player->NextWake() : until + 1;
      int chosen = -1, index = 0;
      ((outputs.NextEvent() < next
            ? (next = outputs.NextEvent(), chosen = index)
            : 0,
        ++index),
       ...);
      if (next > until) break;
      now = std::max(now, next);
      if (chosen < 0) {
        player->Wake(now);
        continue;
      }
      index = 0;
      ((index++ == chosen ? (outputs.Step(now), 0) : 0), ...);
    }
    now = std::max(now, until);
  }

  // The end of the process after the orderly stop: waits for the last
  // sound as the player does (sound_drain.h), in steps of a millisecond
  // of the bench's time while `output` plays on; gives when it ended.
  template <typename Output, typename Latency>
  int64_t Drain(Output& output, Latency latency) {
    DrainWaits<Output> waits{this, &output};
    WaitForLastSound(engine, latency, waits);
    return now;
  }

  uint32_t seed;
  int64_t lateness;
  int64_t now = 1000 * Ms;
  SimSignal signal{&now};
  SoundEngine engine{&signal};
  std::optional<SimPlayer> player;
};

template <typename Output>
int64_t DrainWaits<Output>::Now() const {
  return bench->now;
}

template <typename Output>
template <typename Going>
bool DrainWaits<Output>::While(Going going, int64_t until) {
  while (going()) {
    if (bench->now > until) return false;
    bench->Run(bench->now + Ms, *output);
  }
  return true;
}

}  // namespace live::sim
