// The wait that gives a script its timing.  Its length is worked out in
// sound/duration.h.
#pragma once

#include "platform/types.h"

// Returns at once for 0, otherwise after `milliseconds`.  Nothing ends the
// wait early.
void WaitMilliseconds(uint16_t milliseconds);
