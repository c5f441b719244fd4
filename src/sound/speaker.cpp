#include "sound/speaker.h"

#include "platform/speaker.h"

uint16_t TimerDivisor(uint16_t frequency) {
  return static_cast<uint16_t>(TimerClockHz / frequency);
}

void StartTone(uint16_t frequency) {
  if (frequency <= HighestIgnoredFrequency) return;
  PlatformSpeakerOn(TimerDivisor(frequency));
}

void StopTone() { PlatformSpeakerOff(); }
