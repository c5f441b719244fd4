// The wait: an absolute sleep on CLOCK_MONOTONIC until the chained deadline.
#include "platform/clock.h"

#include <errno.h>
#include <time.h>

#include "platform/posix/monotonic.h"
#include "platform/posix/wait_chain.h"

namespace {

bool hasDeadline = false;
int64_t lastDeadline = 0;

void SleepUntil(int64_t deadline) {
  timespec until;
  until.tv_sec = static_cast<time_t>(deadline / posix::NanosecondsPerSecond);
  until.tv_nsec = static_cast<long>(deadline % posix::NanosecondsPerSecond);
  // With TIMER_ABSTIME a signal handler's interruption resumes towards the
  // same deadline, so nothing is lost or added by retrying.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) ==
         EINTR) {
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
  int64_t deadline = posix::CurrentChainStart() +
                     milliseconds * posix::NanosecondsPerMillisecond;
  SleepUntil(deadline);
  lastDeadline = deadline;
  hasDeadline = true;
}
