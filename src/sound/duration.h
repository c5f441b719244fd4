// The length of a command's wait.
#pragma once

#include "platform/types.h"

// The longest wait a command can give, in milliseconds.
enum : uint16_t { LongestWaitMilliseconds = 65535 };

// A script duration n counts n x 10 ms.  The product is formed in 32-bit
// two's complement and wraps; the wait is its low 16 bits, so only even
// values from 0 to 65,534 ms occur.
uint16_t CommandDuration(int32_t count);
