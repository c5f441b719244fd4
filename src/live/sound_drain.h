// The wait for the last sound before the process ends, after the orderly
// stop (the speaker was silenced last): the last line plays out to its
// end, its last edge whole, and not much longer.  The waiting is the
// system's (`Waits`): its clock and its pauses, which end at once on a
// break.
#pragma once

#include <algorithm>
#include <cstdint>

#include "live/sound_engine.h"
#include "live/time_units.h"
#include "synth/square_synth.h"

namespace live {

// The longest the end of the process waits for the sound.
constexpr int64_t LongestDrain = 500 * NanosecondsPerMillisecond;

// Waits for the silence to reach the output, then for it to sound whole
// (the synth's last edge): on a stream that rewrites, until the time the
// engine placed it at; otherwise one buffer more and the output's latency
// (`latency()`, ns); then `tail` (ns) more, what the output needs beyond
// the sound's own figures before it may close.  `waits.Now()` is the
// engine's clock;
// `waits.While(going, until)` waits while `going()` holds, and gives false
// when it gave up first (`until` passed, or a break came).
template <typename Waits, typename Latency>
void WaitForLastSound(const SoundEngine& engine, Latency latency, Waits& waits,
                      int64_t tail = 0) {
  int64_t deadline = waits.Now() + LongestDrain;
  if (!waits.While([&] { return !engine.Drained() && engine.Streaming(); },
                   deadline)) {
    return;
  }
  int64_t settle = static_cast<int64_t>(synth::SquareSynth::SettleFrames) *
                       NanosecondsPerSecond / SoundEngine::SampleRate +
                   tail;
  if (engine.Rewrites()) {
    int64_t sounded = std::min(engine.LastChangeSounds() + settle, deadline);
    waits.While([&] { return waits.Now() < sounded; }, deadline);
    return;
  }
  uint64_t callbacks = engine.Callbacks();
  if (!waits.While([&] { return engine.Callbacks() == callbacks; }, deadline)) {
    return;
  }
  int64_t sounded = std::min(waits.Now() + latency() + settle, deadline);
  waits.While([&] { return waits.Now() < sounded; }, deadline);
}

}  // namespace live
