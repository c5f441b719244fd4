// The web clock: the host's virtual clock.  A wait moves the run's timeline
// on by its samples; in a play the core then waits for the audio to come
// near.
#include "platform/clock.h"

#include "platform/web/run_host.h"

void PlatformCalibrateWait() {}

void PlatformWaitMilliseconds(uint16_t milliseconds) {
  web::Host().Wait(milliseconds);
}
