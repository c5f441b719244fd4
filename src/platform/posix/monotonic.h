// The monotonic clock in nanoseconds, shared by the wait and the speaker.
#pragma once

#include <stdint.h>

#include "live/time_units.h"

namespace posix {

using live::NanosecondsPerMillisecond;
using live::NanosecondsPerSecond;

// CLOCK_MONOTONIC: never set back, goes on while the process is stopped;
// the steady clock of the live engine (live/time_units.h).
int64_t MonotonicNanoseconds();

}  // namespace posix
