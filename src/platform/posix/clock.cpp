// The wait: a sleep on CLOCK_MONOTONIC until the chained deadline, which
// only the operating system's break signal cuts short.
#include "platform/clock.h"

#include "platform/posix/clock.h"
#include "platform/posix/late_stop.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/signals.h"
#include "platform/posix/sleep_until.h"
#include "platform/posix/speaker_output.h"
#include "platform/posix/wait_chain.h"

namespace {

bool hasDeadline = false;
int64_t lastDeadline = 0;

// Sleeps to the absolute deadline, however often a signal or a key wakes
// the sleep, so nothing is lost or added.  The caught signals are acted on
// at every wake (the caller has just acted on them before): the system
// break ends the process here, a suspend returns after the process was
// continued (the chain then restarts), and the break key only takes effect
// at the poll after the wait.  A stop request that woke it silences the
// sound from where a PC would stop (late_stop.h).
void SleepUntilDeadline(int64_t deadline) {
  while (posix::MonotonicNanoseconds() < deadline) {
    posix::SpeakerBeforeSleep();
    posix::SleepUntil(deadline);
    posix::ServiceSignals();
    posix::LookWhenWoken();
  }
}

}  // namespace

namespace posix {

int64_t CurrentChainStart() {
  return ChainStart(hasDeadline, lastDeadline, MonotonicNanoseconds());
}

}  // namespace posix

// Nothing to measure: the system's clock needs no calibration.  The chain
// starts afresh, so the first wait begins at its call.
void PlatformCalibrateWait() { hasDeadline = false; }

void PlatformWaitMilliseconds(uint16_t milliseconds) {
  // A suspend pending from before the wait is taken first, so that the
  // wait starts after it.
  posix::ServiceSignals();
  int64_t start = posix::CurrentChainStart();
  if (milliseconds > 0) start = posix::SpeakerTimeMoves(start);
  int64_t deadline = start + milliseconds * posix::NanosecondsPerMillisecond;
  if (milliseconds > 0) posix::NoteLineTakesTime(start, deadline);
  int64_t look = milliseconds > 0 ? posix::LateStopLook(start, deadline) : 0;
  for (bool first = true; look != 0 && look < deadline; first = false) {
    SleepUntilDeadline(look);
    look = posix::LookForLateStop(start, first);
  }
  SleepUntilDeadline(deadline);
  lastDeadline = deadline;
  hasDeadline = true;
}
