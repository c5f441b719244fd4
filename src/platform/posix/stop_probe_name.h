// The name the stop-file probe last looked for, kept for the wait's second
// look (late_stop.h).
#pragma once

namespace posix {

void NoteStopProbe(const char* name);

// "" before any probe.
const char* StopProbeName();

}  // namespace posix
