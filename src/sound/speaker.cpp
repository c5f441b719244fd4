/*
 * Turns a frequency into a divisor for the platform speaker, and silences it.
 */
#include "sound/speaker.h"

#include "platform/speaker.h"
#include "sound/pitch.h"

void StartTone(uint16_t frequency) {
  // Must come before the division, which 0 would break.
  if (frequency <= HighestIgnoredFrequency) return;
  PlatformSpeakerOn(TimerDivisor(frequency));
}

void StopTone() { PlatformSpeakerOff(); }
