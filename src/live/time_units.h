// Time in the live engine: nanoseconds of the steady clock, the clock an
// output's `now` is read from (std::chrono::steady_clock; on Linux the
// monotonic clock the player's waits use too).
#pragma once

#include <chrono>
#include <cstdint>

namespace live {

constexpr int64_t NanosecondsPerMillisecond = 1000000;
constexpr int64_t NanosecondsPerSecond = 1000000000;

inline int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace live
