// The speaker operations of the player.  The pitch arithmetic is in
// sound/pitch.h.
#pragma once

#include "platform/types.h"

// From 19 Hz up the speaker sounds a continuous square wave of that pitch;
// a sounding speaker changes pitch without a gap.  0 to 18 Hz change nothing.
void StartTone(uint16_t frequency);

// The speaker falls silent.
void StopTone();
