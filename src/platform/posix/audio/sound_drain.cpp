#include "platform/posix/audio/sound_drain.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "live/sound_drain.h"
#include "platform/posix/break_signals.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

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

// The drain's waits: the monotonic clock, in steps of a millisecond.
struct Waits {
  int64_t Now() const { return MonotonicNanoseconds(); }
  template <typename Going>
  bool While(Going going, int64_t until) const {
    return DrainWhile(going, until);
  }
};

}  // namespace

void DrainSound(const SoundEngine& engine, const OutputThread& output) {
  Waits waits;
  live::WaitForLastSound(
      engine, [&] { return output.Latency(); }, waits, output.Tail());
}

}  // namespace posix
