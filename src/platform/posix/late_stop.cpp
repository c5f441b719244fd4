#include "platform/posix/late_stop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/key_input.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/sleep_until.h"
#include "platform/posix/speaker_output.h"
#include "platform/posix/stop_probe_name.h"

namespace posix {

namespace {

// A late look silences the sound this long after it at the soonest: the
// server's reach beyond what its sink has taken, a device's next period.
constexpr int64_t SilenceAfterLook = 10 * NanosecondsPerMillisecond;

}  // namespace

int64_t LateStopLook(int64_t start, int64_t deadline) {
  if (StopProbeName()[0] == '\0') return 0;
  int64_t lag = SpeakerLag();
  if (lag <= 0 || start + lag + SilenceAfterLook >= deadline) return 0;
  return start + lag;
}

namespace {

// As the probe looks (probe.cpp): what opens, a directory apart.  Straight
// on the system, so that the file services' watchers see the player's own
// looks only.
bool StopFileThere() {
  int descriptor = open(StopProbeName(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status;
  bool there = fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
  close(descriptor);
  return there;
}

}  // namespace

// The keys are read as the poll reads them, no further than the first:
// the poll after the line takes them all the same.
int64_t LookForLateStop(int64_t start, bool first) {
  TakeKeyInput();
  if (StopFileThere() || EscapeQueuedFirst()) {
    SilenceSpeakerFrom(start);
    return 0;
  }
  int64_t held = HeldKeysDeadline();
  return first && !KeysQueued() && held != NoDeadline ? held : 0;
}

}  // namespace posix
