// The pitch arithmetic of the PC's timer, for every platform and for the
// tools that explain what the player sounds.
#pragma once

#include "platform/speaker.h"
#include "platform/types.h"

// Frequencies up to this are ignored: their divisor would not fit 16 bits.
enum : uint16_t { HighestIgnoredFrequency = 18 };

// A TONE's frequency: the low 16 bits of its first number.
uint16_t ToneFrequency(int32_t number);

// The timer divisor for `frequency` (19 Hz or more): 1,193,181 / frequency,
// truncated.  440 Hz gives 2,711, which sounds at 440.13 Hz.
uint16_t TimerDivisor(uint16_t frequency);

// The pitch `divisor` sounds, TimerClockHz / divisor Hz, for every output
// and tool that works in hertz; 0 for 0, silence.  Inline, so that a
// program without floating point (TONESCR.COM) carries none of it.
constexpr double DivisorHz(uint16_t divisor) {
  return divisor == 0 ? 0.0 : static_cast<double>(TimerClockHz) / divisor;
}
