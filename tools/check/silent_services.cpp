// The speaker and clock services, which the checker never uses: it works out
// what the player would sound and wait, and does neither.  The core's
// TimerDivisor and CommandDuration share their object files with StartTone
// and WaitMilliseconds, which call these, so they must exist.
#include "platform/clock.h"
#include "platform/speaker.h"

void PlatformOpenSpeaker() {}
void PlatformSpeakerOn(uint16_t) {}
void PlatformSpeakerOff() {}
void PlatformCalibrateWait() {}
void PlatformWaitMilliseconds(uint16_t) {}
