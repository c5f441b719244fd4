// The stop file looked for again as the sound reaches a line's start
// (late_stop.h), by the name the core's probe uses.
#pragma once

namespace windows {

// The probe's name, kept at each probe (the core names it).
void NoteStopFileName(const char* name);

// Whether the file the probe last looked for can be opened now; false
// before any probe.
bool StopFileThere();

}  // namespace windows
