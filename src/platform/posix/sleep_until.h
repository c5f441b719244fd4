// The one way the player sleeps: until a deadline, a caught signal or a key.
#pragma once

#include <stdint.h>

namespace posix {

constexpr int64_t NoDeadline = -1;

// Sleeps until `deadline` on CLOCK_MONOTONIC (NoDeadline: no time limit),
// until a caught signal comes (its flag is then set), or until the terminal
// has input, which it takes into the key queue.  Returns at once when the
// deadline has passed.  Takes no CPU while it sleeps.
void SleepUntil(int64_t deadline);

}  // namespace posix
