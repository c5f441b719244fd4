// The sound card through SDL2: the path for machines without a sound
// server (ALSA), and for any SDL driver the user names in SDL_AUDIODRIVER
// (the disk driver captures to a file).
#pragma once

#include <cstdint>

#include "platform/posix/audio/sound_engine.h"

namespace posix {

// Opens the device and starts the engine's stream on it.  With
// `skipServers`, SDL's drivers for a sound server are left out (libpulse
// has already found none).  Runs on the output's own thread: a driver may
// hang in here.
bool OpenSdlOutput(SoundEngine* engine, bool skipServers);

// False once the device has stopped (unplugged, its driver failed).
bool SdlOutputWorks();

// How long a sample takes from the callback to the card.
int64_t SdlOutputLatency();

void CloseSdlOutput();

}  // namespace posix
