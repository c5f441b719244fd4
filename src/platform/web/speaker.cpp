// The web speaker: the pitch from the run's current sample on.
#include "platform/speaker.h"

#include "web_run.h"

void PlatformOpenSpeaker() {}

void PlatformSpeakerOn(uint16_t divisor) { web::SetDivisor(divisor); }

void PlatformSpeakerOff() { web::SetDivisor(0); }
