#include "platform/posix/sleep_until.h"

#include <poll.h>
#include <time.h>

#include "platform/posix/key_input.h"
#include "platform/posix/signals.h"
#include "platform/posix/stop_file_watch.h"
#include "platform/posix/terminal.h"

namespace posix {

namespace {

timespec Duration(int64_t nanoseconds) {
  timespec duration;
  duration.tv_sec = static_cast<time_t>(nanoseconds / NanosecondsPerSecond);
  duration.tv_nsec = static_cast<long>(nanoseconds % NanosecondsPerSecond);
  return duration;
}

int64_t Earlier(int64_t a, int64_t b) {
  if (a == NoDeadline) return b;
  if (b == NoDeadline) return a;
  return a < b ? a : b;
}

}  // namespace

void SleepUntil(int64_t deadline) {
  int64_t now = MonotonicNanoseconds();
  if (deadline != NoDeadline && deadline <= now) return;
  WatchTerminal();
  int64_t wake = Earlier(deadline, HeldKeysDeadline());
  if (TerminalNeedsWatching())
    wake = Earlier(wake, now + TerminalWatchInterval);
  timespec remaining;
  timespec* timeout = nullptr;
  if (wake != NoDeadline) {
    remaining = Duration(wake > now ? wake - now : 0);
    timeout = &remaining;
  }
  // Keys are read as they come, so that the decoder knows when each byte
  // arrived; the wait itself goes on.  ppoll unblocks the caught signals
  // only while it sleeps: one that came since the caller looked at the
  // flags ends the sleep at once.
  // The stop file's watch wakes it too (stop_file_watch.h).
  pollfd watched[2] = {{KeyInputDescriptor(), POLLIN, 0},
                       {StopFileWatchDescriptor(), POLLIN, 0}};
  const pollfd& keys = watched[0];
  int ready = ppoll(watched, 2, timeout, SleepMask());
  if (ready > 0 && (watched[1].revents & POLLIN)) {
    HearStopFileWatch();
    --ready;
  }
  if (ready > 0 && (keys.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    DropTerminal();
  }
  if (ready > 0) NoteTerminalInput();
  // Also after a timeout: a held ESC may be due.
  if (ready >= 0) TakeKeyInput();
}

}  // namespace posix
