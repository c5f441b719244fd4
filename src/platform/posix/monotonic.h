// The monotonic clock in nanoseconds, shared by the wait and the speaker.
#pragma once

#include <stdint.h>

namespace posix {

constexpr int64_t NanosecondsPerMillisecond = 1000000;
constexpr int64_t NanosecondsPerSecond = 1000000000;

// CLOCK_MONOTONIC: never set back, goes on while the process is stopped.
int64_t MonotonicNanoseconds();

}  // namespace posix
