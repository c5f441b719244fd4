// The PC speaker itself, where the kernel offers it as an input device that
// takes sound events (the pcspkr driver's "...-event-spkr" device): the
// tone is the speaker's own square wave, set by frequency.
#pragma once

#include <linux/input.h>
#include <stdint.h>

namespace posix {

// Where the kernel lists its PC speaker devices.
constexpr const char* PcSpeakerPattern = "/dev/input/by-path/*-event-spkr";

// Opens the first device matching `pattern` that the user may write and
// that accepts EV_SND / SND_TONE; -1 when there is none.
int OpenPcSpeaker(const char* pattern = PcSpeakerPattern);

// The event that sounds the divisor's pitch, 1,193,181 / divisor Hz
// rounded, or silences the speaker for divisor 0.
input_event PcSpeakerTone(uint16_t divisor);

// Sounds the tones on an open device.  Writes go out at the call: the
// player's wait already times them.
class PcSpeaker {
 public:
  explicit PcSpeaker(int descriptor) : descriptor_(descriptor) {}

  // The divisor's pitch, or silence for 0.
  void Set(uint16_t divisor);

  // Silence while the process is stopped; the pitch comes back on resume.
  void Suspend();
  void Resume();

 private:
  void Write(uint16_t divisor);

  int descriptor_;
  uint16_t divisor_ = 0;
  bool suspended_ = false;
};

}  // namespace posix
