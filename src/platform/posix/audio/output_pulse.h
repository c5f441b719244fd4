// The sound card through a PulseAudio server (or PipeWire's PulseAudio
// service) with libpulse's asynchronous API, which lets the player set the
// server's buffer for its stream itself (a long target length and few large
// requests keep the cost low) and rewrite what is queued but not yet
// played (a change sounds at once, however deep the queue).
#pragma once

#include <cstdint>

#include "platform/posix/audio/sound_output.h"

namespace posix {

// Connects to the server (never starting one) and starts the engine's
// stream on its default sink (PULSE_SINK names another).  Gives up after
// `timeout` ns: a frozen server never answers.  Runs on the output's own
// thread.
bool OpenPulseOutput(SoundEngine* engine, int64_t timeout);

// False once the server has gone away or the stream has failed.
bool PulseOutputWorks();

// How long a sample takes from the callback to the sink, as the server last
// said.
int64_t PulseOutputLatency();

// How long after its moment a change is taken by the sink, past a
// rewrite (sound_output.h's Lag), less the player's own lateness.
int64_t PulseOutputLag();

// What the server takes after the last edge sounds, by its figures, and
// drops when the stream closes (sound_output.h's Tail).
int64_t PulseOutputTail();

void ClosePulseOutput();

}  // namespace posix
