#include "platform/posix/late_stop.h"

#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/key_input.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/sleep_until.h"
#include "platform/posix/speaker_output.h"
#include "platform/posix/stop_file_watch.h"
#include "platform/posix/stop_probe_name.h"

namespace posix {

namespace {

// A late look silences the sound this long after it at the soonest: the
// server's reach beyond what its sink has taken, a device's next period.
constexpr int64_t SilenceAfterLook = 10 * NanosecondsPerMillisecond;

// The speaker's lag is good to a few ms (a sink renders in blocks, and
// says its latency at some point of one; a recording of it placed
// requests up to 8 ms later than the lag said): a request seen now counts
// for the boundary the sound reaches this much later, so that it never
// cuts short a line a PC would play whole.  It costs a line more only for
// a request that close before a boundary.
constexpr int64_t HeardMargin = 8 * NanosecondsPerMillisecond;

// The starts of the last lines that took time, oldest first, and the end
// of the newest: a lag of up to a quarter of a second over 10 ms lines.
constexpr int LinesKept = 32;
int64_t lineStarts[LinesKept];
int linesNoted = 0;
int64_t lineEnd = 0;
// Where the sound was silenced from in the current line, or NoSilence.
constexpr int64_t NoSilence = INT64_MAX;
int64_t silencedFrom = NoSilence;

// The first line boundary at or after chain position `heard`: one of the
// lines kept, or the newest one's end.
int64_t BoundaryAtOrAfter(int64_t heard) {
  int64_t boundary = lineEnd;
  int kept = linesNoted < LinesKept ? linesNoted : LinesKept;
  for (int back = 1; back <= kept; ++back) {
    int64_t start = lineStarts[(linesNoted - back) % LinesKept];
    if (start < heard) break;
    boundary = start;
  }
  return boundary;
}

}  // namespace

void NoteLineTakesTime(int64_t start, int64_t deadline) {
  lineStarts[linesNoted % LinesKept] = start;
  ++linesNoted;
  lineEnd = deadline;
  silencedFrom = NoSilence;
}

void SilenceFromHeardBoundary() {
  int64_t lag = SpeakerLag();
  if (lag <= 0 || linesNoted == 0) return;
  int64_t boundary =
      BoundaryAtOrAfter(MonotonicNanoseconds() - lag + HeardMargin);
  if (boundary >= lineEnd || boundary >= silencedFrom) return;
  silencedFrom = boundary;
  SilenceSpeakerFrom(boundary);
}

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

void LookWhenWoken() {
  bool word = StopFileWordCame();
  if ((word && StopFileThere()) || EscapeQueuedFirst()) {
    SilenceFromHeardBoundary();
  }
}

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
