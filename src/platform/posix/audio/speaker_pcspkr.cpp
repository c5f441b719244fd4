/*
 * Finds an input device that takes tones and sends it one sound event per pitch written. The
 * descriptor from OpenPcSpeaker belongs to the caller, since PcSpeaker never closes it. Set
 * records the divisor even while suspended, so Resume sounds the latest one.
 */
#include "platform/posix/audio/speaker_pcspkr.h"

#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "platform/speaker.h"
#include "sound/pitch.h"

namespace posix {

namespace {

bool HasBit(const unsigned char* bits, int bit) {
  return (bits[bit / 8] >> (bit % 8)) & 1;
}

// Also refuses anything that is not an input device: the ioctls fail.
bool AcceptsTones(int descriptor) {
  // Adding 8 before dividing rounds EV_MAX + 1 bits up to whole bytes, so bit EV_MAX itself still
  // fits.
  unsigned char types[(EV_MAX + 8) / 8] = {};
  unsigned char sounds[(SND_MAX + 8) / 8] = {};
  return ioctl(descriptor, EVIOCGBIT(0, sizeof types), types) >= 0 &&
         HasBit(types, EV_SND) &&
         ioctl(descriptor, EVIOCGBIT(EV_SND, sizeof sounds), sounds) >= 0 &&
         HasBit(sounds, SND_TONE);
}

}  // namespace

int OpenPcSpeaker(const char* pattern) {
  glob_t found;
  if (glob(pattern, 0, nullptr, &found) != 0) return -1;
  int chosen = -1;
  for (std::size_t index = 0; index < found.gl_pathc && chosen < 0; ++index) {
    int descriptor = open(found.gl_pathv[index], O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) continue;
    if (AcceptsTones(descriptor)) {
      chosen = descriptor;
    } else {
      close(descriptor);
    }
  }
  globfree(&found);
  return chosen;
}

input_event PcSpeakerTone(uint16_t divisor) {
  input_event event;
  std::memset(&event, 0, sizeof event);
  event.type = EV_SND;
  event.code = SND_TONE;
  // The cast truncates, so adding 0.5 first rounds to the nearest hertz: divisor 2712 gives
  // 439.96, sent as 440.
  event.value = static_cast<int32_t>(DivisorHz(divisor) + 0.5);
  return event;
}

void PcSpeaker::Set(uint16_t divisor) {
  divisor_ = divisor;
  if (!suspended_) Write(divisor);
}

void PcSpeaker::Suspend() {
  suspended_ = true;
  // divisor_ keeps its value here, which is how Resume knows what to restore.
  if (divisor_ != 0) Write(0);
}

void PcSpeaker::Resume() {
  suspended_ = false;
  if (divisor_ != 0) Write(divisor_);
}

// A failed write changes nothing that could be done better: the speaker
// keeps its last tone, as a PC's would.
void PcSpeaker::Write(uint16_t divisor) {
  input_event event = PcSpeakerTone(divisor);
  while (write(descriptor_, &event, sizeof event) < 0 && errno == EINTR) {
  }
}

}  // namespace posix
