// What the Linux clock services offer beyond platform/clock.h: where the
// chain of wait deadlines stands, for the speaker that times its tone
// changes by it.
#pragma once

#include <stdint.h>

namespace posix {

// The chain's position as the wait last left it, read at now: where the
// next wait starts and when a tone change takes effect (see wait_chain.h).
int64_t CurrentChainStart();

}  // namespace posix
