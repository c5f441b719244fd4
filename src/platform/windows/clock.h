// What the Windows clock offers beyond platform/clock.h.
#pragma once

#include <stdint.h>

namespace windows {

// The chain of wait deadlines' position now: where the next wait starts
// and when a tone change takes effect (see posix/wait_chain.h).
int64_t CurrentChainStart();

}  // namespace windows
