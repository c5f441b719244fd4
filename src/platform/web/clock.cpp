// The web clock: the render's virtual clock.  A wait moves the run's
// timeline on by its samples; in a play the core then waits for the audio
// to come near.
#include "platform/clock.h"

#include "web_run.h"

void PlatformCalibrateWait() {}

void PlatformWaitMilliseconds(uint16_t milliseconds) {
  web::Wait(milliseconds);
}
