// The speaker services: the PC speaker where the kernel offers one the user
// may write, otherwise the sound card (sound_card.h).  Chosen once, at
// start-up, without a word: either way the player sounds the same script.
#include "platform/posix/audio/sound_card.h"
#include "platform/posix/audio/speaker_pcspkr.h"
#include "platform/posix/speaker_output.h"
#include "platform/speaker.h"

namespace {

enum class Driver { None, PcSpeaker, SoundCard };

Driver driver = Driver::None;
posix::PcSpeaker pcSpeaker(-1);

void Set(uint16_t divisor) {
  switch (driver) {
    case Driver::PcSpeaker:
      pcSpeaker.Set(divisor);
      break;
    case Driver::SoundCard:
      posix::TheSoundCard().Set(divisor);
      break;
    case Driver::None:
      break;
  }
}

}  // namespace

void PlatformOpenSpeaker() {
  int descriptor = posix::OpenPcSpeaker();
  if (descriptor >= 0) {
    pcSpeaker = posix::PcSpeaker(descriptor);
    driver = Driver::PcSpeaker;
  } else {
    posix::TheSoundCard().Open(posix::SoundOutputs(), "the PC speaker");
    driver = Driver::SoundCard;
  }
}

void PlatformSpeakerOn(uint16_t divisor) { Set(divisor); }

void PlatformSpeakerOff() { Set(0); }

namespace posix {

// The PC speaker goes on sounding after the process ends, as it does on a
// PC after a break or an error; only the orderly stop silences it, through
// PlatformSpeakerOff.  A sound card falls silent with the process, after
// the orderly stop once the last line has played out.
void CloseSpeakerBeforeExit() {
  if (driver == Driver::SoundCard) TheSoundCard().CloseBeforeExit();
}

// A stopped process must not leave the PC speaker sounding with nobody to
// stop it.  A sound card's stream stops with the process's threads.
void SilenceSpeakerForSuspend() {
  if (driver == Driver::PcSpeaker) pcSpeaker.Suspend();
}

int64_t SpeakerTimeMoves(int64_t time) {
  return driver == Driver::SoundCard ? TheSoundCard().TimeMoves(time) : time;
}

int64_t SpeakerLag() {
  return driver == Driver::SoundCard ? TheSoundCard().Lag() : 0;
}

void SilenceSpeakerFrom(int64_t time) {
  if (driver == Driver::SoundCard) TheSoundCard().SilenceFrom(time);
}

void SpeakerBeforeSleep() {
  if (driver == Driver::SoundCard) TheSoundCard().CaughtUp();
}

void ResumeSpeakerAfterSuspend() {
  if (driver == Driver::PcSpeaker) pcSpeaker.Resume();
}

}  // namespace posix
