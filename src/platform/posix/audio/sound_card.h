// The sound card: which output carries the tone, and keeping one open.
//
// Every call into a sound library runs on the output's own thread, so that
// a hang in one (a frozen server, a driver that never answers) cannot keep
// the player from timing its script or from ending.  That thread opens the
// output, watches it, and opens it again every few hundred milliseconds
// after it has gone (the server restarted, the device was unplugged); the
// sound then comes back at the script's current place.
//
// The outputs are tried in the order of their table (output_table.h): the
// sound server, then ALSA.  When none has opened within the first half
// second, one line on standard error says so and names what was tried.
#pragma once

#include <cstdint>

namespace posix {

// Starts the output's thread and waits up to half a second for an output
// to be ready, so that the first line is heard from its start.  `tried`
// names what was tried before the sound card, for the line said when
// nothing can sound ("the PC speaker"), or is nullptr.
void OpenSoundCard(const char* tried);

// The divisor's tone (0: silence) from the moment the script's time next
// moves on (SoundCardTimeMoves): changes made on one moment, by lines that
// take no time, sound as the last of them, and a burst of them is never
// heard.  Costs no more than a store.
void SetSoundCard(uint16_t divisor);

// Player's thread: a line that takes time starts at wait chain position
// `time`: the newest pitch sounds from there.  Gives where the line starts:
// `time`, or earlier for the script's first line where the stream waits
// for it (it then sounds from the stream's first sample).
int64_t SoundCardTimeMoves(int64_t time);

// How long after the player's time the output is past taking back what it
// was given for that time (sound_output.h): its lead and, for one that
// cannot take it back, its latency; 0 where none sounds or it does not
// matter.
int64_t SoundCardLag();

// Player's thread: silence from chain position `time` on, or as soon after
// it as the output can, until the next line that takes time (which sounds
// the script's pitch again) or the next change.
void SilenceSoundCardFrom(int64_t time);

// The player's thread is about to sleep (it has caught up with the clock).
void SoundCardCaughtUp();

// Before the process ends: after the orderly stop (the speaker was silenced
// last), lets the last line sound to its end, for at most about the
// output's latency.  Every wait is bounded, and a break or stop signal cuts it
// short.
void CloseSoundCardBeforeExit();

}  // namespace posix
