// The default render device in WASAPI's shared mode, event-driven: a
// feeding thread of its own wakes at each of the device's periods and fills
// what the device has played, from the live engine.  The device's clock is
// the engine's (live/device_clock.h): the lines keep their lengths on a card
// whatever its crystal.
#pragma once

#include <cstdint>

#include "live/change_signal.h"
#include "live/sound_engine.h"

namespace windows {

// What wakes the feeding thread, for the engine (live/change_signal.h).
live::ChangeSignal* WasapiChangeSignal();

// Opens the default device and starts the engine's stream on it; false
// when there is none or it refuses the stream.  On the output's thread,
// with COM entered for it.
bool OpenWasapiOutput(live::SoundEngine* engine);
// False once the device failed, or another one became the default.
bool WasapiOutputWorks();
// How long a sample takes from the engine to the device's sound, in ns.
int64_t WasapiOutputLatency();
// How long after its moment the sound reaches a change, which is then past
// taking back: the stream's lead, the device's usual queue and what the
// audio system holds beyond it.
int64_t WasapiOutputLag();
void CloseWasapiOutput();

// Waits up to `milliseconds` for the device to fail or the default device
// to change.
void AwaitWasapiChange(unsigned milliseconds);

}  // namespace windows
