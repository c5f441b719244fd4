#include "platform/posix/audio/sound_drain.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/posix/break_signals.h"
#include "platform/posix/monotonic.h"
#include "synth/square_synth.h"

namespace posix {

namespace {

// The longest the end of the process waits for the sound.
constexpr int64_t LongestDrain = 500 * NanosecondsPerMillisecond;

void Pause(int64_t nanoseconds) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

// The process ends after the wait for the sound, its handlers already
// put back: a stop signal (Ctrl-Z) that came meanwhile waits blocked, and
// is let through here, stopping the process as a job; the wait goes on
// once it is continued.
void StopIfAsked() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return;
  for (int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    if (sigismember(&pending, number) != 1) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, number);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    pthread_sigmask(SIG_BLOCK, &one, nullptr);
  }
}

// Waits up to `until` (monotonic) while `going` holds and no break signal
// came.
template <typename Going>
bool DrainWhile(Going going, int64_t until) {
  while (going()) {
    StopIfAsked();
    if (MonotonicNanoseconds() > until || BreakArrived()) return false;
    Pause(NanosecondsPerMillisecond);
  }
  return true;
}

}  // namespace

void DrainSound(const SoundEngine& engine, const OutputThread& output) {
  int64_t deadline = MonotonicNanoseconds() + LongestDrain;
  if (!DrainWhile([&] { return !engine.Drained() && engine.Streaming(); },
                  deadline)) {
    return;
  }
  int64_t settle = static_cast<int64_t>(synth::SquareSynth::SettleFrames) *
                   NanosecondsPerSecond / SoundEngine::SampleRate;
  if (engine.Rewrites()) {
    int64_t sounded = std::min(engine.LastChangeSounds() + settle, deadline);
    DrainWhile([&] { return MonotonicNanoseconds() < sounded; }, deadline);
    return;
  }
  uint64_t callbacks = engine.Callbacks();
  if (!DrainWhile([&] { return engine.Callbacks() == callbacks; }, deadline)) {
    return;
  }
  int64_t sounded =
      std::min(MonotonicNanoseconds() + output.Latency() + settle, deadline);
  DrainWhile([&] { return MonotonicNanoseconds() < sounded; }, deadline);
}

}  // namespace posix
