// What the process services need from the speaker.  Each call goes to the
// speaker chosen from the table (audio/speaker_table.h) at start-up; before
// that nothing sounds and the time is as it is.
#pragma once

#include <stdint.h>

namespace posix {

// Just before the process ends.  After the orderly stop a sound card lets
// what it has queued play out to the silence, within about its latency, and
// a capturing device finishes its file; the PC speaker is left as it is.
void CloseSpeakerBeforeExit();

// Called in the main thread just before the process stops itself (SIGTSTP)
// and right after it continues (SIGCONT).  A device that would go on
// sounding while the process is stopped must fall silent here, and take up
// the current pitch again on resume.
void SilenceSpeakerForSuspend();
void ResumeSpeakerAfterSuspend();

// Called in the player's thread when a line that takes time starts, at
// wait chain position `time`: a change of pitch made since sounds from
// there (lines that take no time fall on one moment).  Gives where the
// line starts: `time`, or earlier for the script's first line where the
// speaker's sound starts with it (the player then runs through what lies
// before now at once, keeping the lead every later line has).
int64_t SpeakerTimeMoves(int64_t time);

// Called in the player's thread when a wait is about to sleep: the script
// has caught up with the clock, so everything up to now has been played
// into the speaker.
void SpeakerBeforeSleep();

// How long after the player's time the speaker is past taking back what it
// was given for that time: it sounds it (a card that cannot take it back),
// or the server has taken it from its queue (one that can).  0 where it
// sounds at once.
int64_t SpeakerLag();

// The sound falls silent from wait chain position `time` (the line's
// start), or as soon after it as the speaker can, until the next change of
// pitch or line that takes time: a stop request came before the line's
// start sounded (late_stop.h).
void SilenceSpeakerFrom(int64_t time);

}  // namespace posix
