// The stop requests looked for again as the sound reaches a line's start.
//
// The player looks for the stop file just before each line and reads ESC
// just after, at its own time; the sound reaches that time some
// milliseconds later (the sound card's lag: the engine's lead, the queue
// the device usually holds and what the audio system holds beyond it).  A
// stop file or an ESC that comes between the player's look and that moment
// is one a PC would have seen: the wait looks again then, and the sound
// falls silent from the line's start, or as soon after it as the device
// can, instead of after a whole extra line.  The player itself stops at its
// next look, as always.  Everything rests on that one moment: a request
// just before it silences the line, one just after counts for the next
// boundary, so the lag is the sound's own, not merely what the last read of
// the device's queue said (audio/queue_depth.h).  A watch of the folder
// would tell of the file sooner, but not where the sound is; it would judge
// the request by the same lag.
#pragma once

#include <stdint.h>

namespace windows {

// In a wait from chain position `start` to `deadline`: when to look again,
// or 0 when there is no need (no lag, no stop file looked for yet, or a
// line too short for the silence to come before its end).
int64_t LateStopLook(int64_t start, int64_t deadline);

// Looks again; a stop file there, or an ESC first in the key queue,
// silences the sound from `start` on.
void LookForLateStop(int64_t start);

}  // namespace windows
