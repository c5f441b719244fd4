// The chain of wait deadlines that keeps a script's timing from drifting.
//
// Each wait ends at the previous deadline plus its own length, so the time
// the player spends between waits (and the wake-up latency of each sleep)
// does not add up over hours of playing.
#pragma once

#include <stdint.h>

#include "platform/posix/monotonic.h"

namespace posix {

// How late the previous deadline may be before the chain starts again from
// now.  Wake-up latency is well under a millisecond on an idle machine and
// reaches tens of milliseconds under heavy load; the chain catches up on
// that by shortening the next wait.  A lateness beyond 200 ms means the
// process was stopped or the machine slept: catching up would rush through
// the missed lines as a burst of clipped tones, so the chain restarts.
constexpr int64_t ChainRestartLateness = 200 * NanosecondsPerMillisecond;

// The chain's position at `now`: where the next wait starts and when a tone
// change takes effect.  `hasPrevious` is false before the first wait.
int64_t ChainStart(bool hasPrevious, int64_t previousDeadline, int64_t now);

}  // namespace posix
