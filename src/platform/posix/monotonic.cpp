/*
 * Folds the clock's seconds and nanoseconds into one count: 2 s and 5 ns give 2000000005.
 */
#include "platform/posix/monotonic.h"

#include <time.h>

namespace posix {

int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * NanosecondsPerSecond + now.tv_nsec;
}

}  // namespace posix
