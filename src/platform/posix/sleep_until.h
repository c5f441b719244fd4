// The one way the player sleeps: until a deadline, a caught signal or a key.
#pragma once

#include <stdint.h>

#include "platform/posix/monotonic.h"

namespace posix {

constexpr int64_t NoDeadline = -1;

// How often a sleep looks at the terminal's foreground while the key mode
// is set: nothing tells a process that it has been moved to the background,
// and a launcher's & job has to give the terminal back by itself.
constexpr int64_t TerminalWatchInterval = 50 * NanosecondsPerMillisecond;

// Sleeps until `deadline` on CLOCK_MONOTONIC (NoDeadline: no time limit),
// until a caught signal comes (its flag is then set), or until the terminal
// has input, which it takes into the key queue.  Returns at once when the
// deadline has passed.  Also wakes when a held ESC is due and, while the
// terminal needs watching, every TerminalWatchInterval; otherwise it takes
// no CPU.
void SleepUntil(int64_t deadline);

}  // namespace posix
