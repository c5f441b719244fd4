// Word from the system that the stop file may have come: the folder it is
// looked for in is watched (inotify) for a file of its name made, moved
// in, written or given other rights, so that the player looks for it at
// once instead of at its next line (late_stop.h).  The probe still decides
// whether the file is there; the watch only says when to look.  Where the
// folder cannot be watched (no inotify, no such folder, a file system
// whose changes elsewhere it never hears of) nothing wakes the player and
// it looks at its own times only.
#pragma once

namespace posix {

// The descriptor that becomes readable when the stop file may have come,
// or -1 while no stop file is named or its folder cannot be watched.  Set
// up at the first call after the probe has named the file.
int StopFileWatchDescriptor();

// Reads what the watch has said (its descriptor is readable).  Never
// waits.
void HearStopFileWatch();

// Whether the watch has named the stop file (or lost count) since the
// last call.
bool StopFileWordCame();

}  // namespace posix
