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

// The divisor's tone (0: silence) from the current wait chain position on.
void SetSoundCard(uint16_t divisor);

// The player's thread is about to sleep: a stream waiting for the script's
// head start (sound_engine.h) starts now.
void SoundCardCaughtUp();

// Before the process ends: after the orderly stop (the speaker was silenced
// last), lets what is queued play out to the silence, for at most about the
// output's latency.  Every wait is bounded.
void CloseSoundCardBeforeExit();

}  // namespace posix
