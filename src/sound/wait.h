// The wait that gives a script its timing.
#pragma once

#include "platform/types.h"

// A script duration n counts n x 10 ms.  The product is formed in 32-bit
// two's complement and wraps; the wait is its low 16 bits, so only even
// values from 0 to 65,534 ms occur.
uint16_t CommandDuration(int32_t count);

// Returns at once for 0, otherwise after `milliseconds`.  Nothing ends the
// wait early.
void WaitMilliseconds(uint16_t milliseconds);
