// The test output: a sound card that writes what it plays to a file, as
// raw float32 mono samples at 48 kHz in the machine's byte order, taking
// them at a pace of its own.
//
// TONESCRIPT_TEST_OUTPUT names the file (created or emptied); it then takes
// the place of every other output.  TONESCRIPT_TEST_OUTPUT_RATE gives the
// samples the device takes per second of real time (default 48000): 49200
// is a card 2.5 % fast, a clock the player must follow.  /dev/null makes
// a silent device for tests that listen to nothing.
#pragma once

#include <cstdint>

#include "platform/posix/audio/sound_output.h"

namespace posix {

// Whether TONESCRIPT_TEST_OUTPUT names a file.
bool PacedFileOutputNamed();

// Opens the file and starts the engine's stream on it, on a thread that
// writes one period at each of its moments.
bool OpenPacedFileOutput(SoundEngine* engine, int64_t timeout);

// False once a write has failed (a full disk).
bool PacedFileOutputWorks();

int64_t PacedFileOutputLatency();

void ClosePacedFileOutput();

}  // namespace posix
