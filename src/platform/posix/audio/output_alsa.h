// The sound card through ALSA (libasound) when no sound server answers:
// its default device, as the user's ALSA configuration names it (a card,
// or a plugin such as ALSA's own route into a server).
//
// The player sets the device's buffer and period itself and fills the
// buffer from a thread of its own, writing as the device makes room.  What
// it has written is never rewritten (ALSA's route into a server reports a
// rewind but plays both what was written and what replaced it): a change
// sounds the lead and the buffer after its moment.  A stop that falls on
// samples written already lets the device play up to it and then drops
// what it holds, which the route honours.
#pragma once

#include <cstdint>

#include "platform/posix/audio/sound_output.h"

namespace posix {

// Opens the default device and starts the engine's stream on it.  The
// device is opened without waiting: one another program holds fails at
// once.  Runs on the output's thread, with libasound loaded.
bool OpenAlsaOutput(SoundEngine* engine, int64_t timeout);

// False once the device has failed (unplugged, its server gone).
bool AlsaOutputWorks();

// How long a sample takes from the engine to the card, as the device last
// said.
int64_t AlsaOutputLatency();

// How long after its moment a change sounds: the lead and the latency.
int64_t AlsaOutputLag();

void CloseAlsaOutput();

}  // namespace posix
