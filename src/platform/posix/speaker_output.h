// What the process services need from the sound output.
#pragma once

namespace posix {

// Lets a capturing device finish its file before the process ends; a sound
// card is left to the end of the process, which silences it at once.
void CloseSpeakerBeforeExit();

}  // namespace posix
