// The speaker operations of the player.  The pitch arithmetic of the PC's
// timer lives here, once, for every platform.
#pragma once

#include "platform/types.h"

enum : uint32_t { TimerClockHz = 1193181 };

// Frequencies up to this are ignored: their divisor would not fit 16 bits.
enum : uint16_t { HighestIgnoredFrequency = 18 };

// The timer divisor for `frequency` (19 Hz or more): 1,193,181 / frequency,
// truncated.  440 Hz gives 2,711, which sounds at 440.13 Hz.
uint16_t TimerDivisor(uint16_t frequency);

// From 19 Hz up the speaker sounds a continuous square wave of that pitch;
// a sounding speaker changes pitch without a gap.  0 to 18 Hz change nothing.
void StartTone(uint16_t frequency);

// The speaker falls silent.
void StopTone();
