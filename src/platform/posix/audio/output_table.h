// The sound outputs, in the order they are tried: the sound server
// (PulseAudio or PipeWire's PulseAudio service), then ALSA.  The test
// output (output_paced_file.h) is a list of its own, which the speaker
// table (speaker_table.h) puts in their place when its variable names a
// file.
#pragma once

#include <cstddef>

#include "platform/posix/audio/sound_output.h"

namespace posix {

struct SoundOutputList {
  const SoundOutput* const* Outputs;
  std::size_t Count;
};

// The sound server, then ALSA.
SoundOutputList CardOutputs();
// The test output alone.
SoundOutputList TestOutputs();

}  // namespace posix
