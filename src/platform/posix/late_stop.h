// The stop requests looked for again as the sound reaches a line's start.
//
// The player looks for the stop file just before each line and reads ESC
// just after, at its own time; the sound reaches that time some
// milliseconds later (the speaker's lag): a card that cannot take back what
// it has been given sounds it then, and a server that rewrites its queue
// takes it from there then.  A stop file or an ESC that comes between the
// player's look and that moment is one a PC would have seen: the wait looks
// again at that moment, and the sound falls silent from the line's start,
// or as soon after it as the speaker can (within about the lag, or the
// server's reach; an ESC once it is told from a key sequence), instead of
// after a whole extra line.  The player itself stops at its next look, as
// always.
#pragma once

#include <stdint.h>

namespace posix {

// Player's thread: a line that takes time runs from chain position `start`
// to `deadline` (the speaker has been told of it).
void NoteLineTakesTime(int64_t start, int64_t deadline);

// A stop request seen now, between the player's looks (the stop file's
// watch spoke, an ESC was told from a key sequence) or at one: the sound
// falls silent from the first line boundary at or after the one it plays
// now, as on a PC, or as soon after it as the speaker can (within the
// server's reach, a device's period).  Where that boundary is the current
// line's end, the player's own stop makes the silence there, and nothing
// is done.  The lines looked back over are the player's last few dozen.
void SilenceFromHeardBoundary();

// Player's thread, after every wake in a line's wait: when the stop file's
// watch has spoken and the file is there, or the next poll takes an ESC,
// SilenceFromHeardBoundary.
void LookWhenWoken();

// Player's thread, in a wait from chain position `start` to `deadline`:
// when to look again, or 0 when there is no need (no lag, no stop file
// named, or a line too short for the silence to come before its end: the
// next line's own look then does as well).
int64_t LateStopLook(int64_t start, int64_t deadline);

// Looks again; a stop file there, or an ESC the next poll takes, silences
// the sound from `start` (the line's start) on.  Gives when to look once
// more (`first`: this was the first look, and an ESC or a key sequence was
// still held), else 0.
int64_t LookForLateStop(int64_t start, bool first);

}  // namespace posix
