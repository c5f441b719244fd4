// The PC speaker: channel 2 of the interval timer (ports 42h and 43h) and
// the system control port 61h.
#include "platform/speaker.h"

#include "platform/dos/dos_call.h"

namespace {

enum : uint16_t { SystemControlPort = 0x61 };
enum : uint8_t {
  // Bit 0 opens the gate of timer channel 2, bit 1 connects its output to
  // the speaker.
  SpeakerBits = 0x03,
  // Channel 2, low byte then high byte, mode 3 (square wave), binary.
  Channel2SquareWave = 0xB6,
};

}  // namespace

// Nothing to open: the speaker is always there.
void PlatformOpenSpeaker() {}

void PlatformSpeakerOn(uint16_t divisor) {
  uint8_t control = dos::ReadPort(SystemControlPort);
  // A speaker that is on keeps its mode: writing only the count changes the
  // pitch at the end of the current half-wave, without a gap.
  if ((control & SpeakerBits) == 0) {
    dos::WritePort(SystemControlPort, control | SpeakerBits);
    dos::WritePort(dos::TimerControlPort, Channel2SquareWave);
  }
  dos::WritePort(dos::TimerChannel2Port, static_cast<uint8_t>(divisor));
  dos::WritePort(dos::TimerChannel2Port, static_cast<uint8_t>(divisor >> 8));
}

void PlatformSpeakerOff() {
  uint8_t control = dos::ReadPort(SystemControlPort);
  dos::WritePort(SystemControlPort,
                 static_cast<uint8_t>(control & ~SpeakerBits));
}
