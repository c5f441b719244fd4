// The speaker on an SDL2 audio device: a band-limited square wave rendered
// by the audio callback, every change placed at the sample of its time.
#pragma once

#include <stdint.h>

namespace posix {

// Opens the default audio device; false when there is none.
bool OpenSdlSpeaker();

// The divisor's tone (0: silence) from the current wait chain position on.
void SetSdlSpeaker(uint16_t divisor);

// Lets a capturing driver (SDL's disk driver) finish its file.
void CloseSdlSpeaker();

}  // namespace posix
