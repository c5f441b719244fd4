// Clock services: the wait that gives a script its timing.
#pragma once

#include "platform/types.h"

// Prepares the wait once at start-up (on a PC: takes the timer's count).
void PlatformCalibrateWait();

// Waits `milliseconds` (1 to 65,535).  Nothing in the player runs meanwhile
// and nothing the player does cuts it short.
void PlatformWaitMilliseconds(uint16_t milliseconds);
