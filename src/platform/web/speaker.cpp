// The web speaker: the pitch from the run's current sample on.
#include "platform/speaker.h"

#include "platform/web/run_host.h"

void PlatformOpenSpeaker() {}

void PlatformSpeakerOn(uint16_t divisor) { web::Host().SetDivisor(divisor); }

void PlatformSpeakerOff() { web::Host().SetDivisor(0); }
