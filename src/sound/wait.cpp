/*
 * Passes a wait on to the platform clock, unless it is zero.
 */
#include "sound/wait.h"

#include "platform/clock.h"

void WaitMilliseconds(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  PlatformWaitMilliseconds(milliseconds);
}
