#include "platform/posix/sleep_until.h"

#include <poll.h>
#include <time.h>

#include "platform/posix/key_input.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"

namespace posix {

namespace {

timespec Duration(int64_t nanoseconds) {
  timespec duration;
  duration.tv_sec = static_cast<time_t>(nanoseconds / NanosecondsPerSecond);
  duration.tv_nsec = static_cast<long>(nanoseconds % NanosecondsPerSecond);
  return duration;
}

}  // namespace

void SleepUntil(int64_t deadline) {
  timespec remaining;
  timespec* timeout = nullptr;
  if (deadline != NoDeadline) {
    int64_t left = deadline - MonotonicNanoseconds();
    if (left <= 0) return;
    remaining = Duration(left);
    timeout = &remaining;
  }
  // Keys are read as they come, so that the decoder knows when each byte
  // arrived; the wait itself goes on.  ppoll unblocks the caught signals
  // only while it sleeps: one that came since the caller looked at the
  // flags ends the sleep at once.
  pollfd keys = {KeyInputDescriptor(), POLLIN, 0};
  if (ppoll(&keys, 1, timeout, SleepMask()) <= 0) return;
  if (keys.revents & POLLIN) TakeKeyInput();
  if (keys.revents & (POLLHUP | POLLERR | POLLNVAL)) DropTerminal();
}

}  // namespace posix
