// Speaker services.  The core decides what is heard (the 18 Hz floor and the
// divisor 1,193,181 / frequency, see sound/pitch.h); a platform only makes
// the square wave of a timer divisor heard.
#pragma once

#include "platform/types.h"

// The input clock of the PC's programmable interval timer, in Hz: a divisor
// d sounds TimerClockHz / d Hz.
enum : uint32_t { TimerClockHz = 1193181 };

// Prepares the output device.  Called once at start-up; must not fail
// visibly: without a device the player plays silently with the same timing.
void PlatformOpenSpeaker();

// Sounds a continuous square wave of 1,193,181 / divisor Hz (divisor >= 18),
// changing the pitch of a sounding speaker without a gap.
void PlatformSpeakerOn(uint16_t divisor);

// Silences the speaker; a silent speaker stays silent.
void PlatformSpeakerOff();
