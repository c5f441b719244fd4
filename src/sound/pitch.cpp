/*
 * Integer steps from a script's number to a timer divisor.
 */
#include "sound/pitch.h"

uint16_t ToneFrequency(int32_t number) {
  return static_cast<uint16_t>(static_cast<uint32_t>(number));
}

uint16_t TimerDivisor(uint16_t frequency) {
  // Needs 19 or more: 0 would divide by zero, and 18 gives 66,287, too large for 16 bits.
  return static_cast<uint16_t>(TimerClockHz / frequency);
}
