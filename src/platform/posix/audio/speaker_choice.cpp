// The speaker services, through the speaker the table gives.
#include "platform/posix/audio/speaker_choice.h"

#include "platform/posix/speaker_output.h"
#include "platform/speaker.h"

namespace posix {

// Opens one speaker at start-up and sends the later speaker calls to it. PlatformOpenSpeaker runs
// ChooseSpeaker over the table and keeps the result in `chosen`, which the other functions call
// through.
const Speaker* ChooseSpeaker(SpeakerList list, std::string* tried) {
  for (size_t index = 0; index < list.Count; ++index) {
    const Speaker* speaker = list.Speakers[index];
    if (speaker->Wanted != nullptr && !speaker->Wanted()) continue;
    // Appending to `tried` below may move its text, so only the speaker that opens, after which
    // nothing is appended, can keep this pointer.
    if (speaker->Open(tried->empty() ? nullptr : tried->c_str())) {
      return speaker;
    }
    if (!tried->empty()) *tried += ", ";
    *tried += speaker->Name;
  }
  return nullptr;
}

}  // namespace posix

namespace {

// Never null: calls made before opening, or when no speaker opens, reach NoSpeaker, which stays
// silent.
const posix::Speaker* chosen = &posix::NoSpeaker;
// The speakers tried before the chosen one, which keeps the names.
std::string* tried = nullptr;

}  // namespace

void PlatformOpenSpeaker() {
  tried = new std::string();
  const posix::Speaker* opened = posix::ChooseSpeaker(posix::Speakers(), tried);
  if (opened != nullptr) chosen = opened;
}

void PlatformSpeakerOn(uint16_t divisor) { chosen->Set(divisor); }

void PlatformSpeakerOff() { chosen->Set(0); }

namespace posix {

void CloseSpeakerBeforeExit() { chosen->CloseBeforeExit(); }

void SilenceSpeakerForSuspend() { chosen->Suspend(); }

void ResumeSpeakerAfterSuspend() { chosen->Resume(); }

int64_t SpeakerTimeMoves(int64_t time) { return chosen->TimeMoves(time); }

int64_t SpeakerLag() { return chosen->Lag(); }

void SilenceSpeakerFrom(int64_t time) { chosen->SilenceFrom(time); }

void SpeakerBeforeSleep() { chosen->BeforeSleep(); }

}  // namespace posix
