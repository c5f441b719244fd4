#include "platform/posix/audio/speaker_table.h"

#include "platform/posix/audio/output_paced_file.h"
#include "platform/posix/audio/output_table.h"
#include "platform/posix/audio/sound_card.h"
#include "platform/posix/audio/speaker_pcspkr.h"

namespace posix {

namespace {

// The operations of a speaker that sounds at once and has nothing to do.
bool Absent(const char*) { return false; }
void Ignore(uint16_t) {}
int64_t SameTime(int64_t time) { return time; }
void Nothing() {}
int64_t NoLag() { return 0; }
void NothingFrom(int64_t) {}

// The PC speaker goes on sounding after the process ends, as it does on a
// PC after a break or an error; only the orderly stop silences it, through
// Set(0).  A stopped process must not leave it sounding with nobody to stop
// it.
PcSpeaker pcSpeaker(-1);

bool OpenPc(const char*) {
  int descriptor = OpenPcSpeaker();
  if (descriptor < 0) return false;
  pcSpeaker = PcSpeaker(descriptor);
  return true;
}

void SetPc(uint16_t divisor) { pcSpeaker.Set(divisor); }
void SuspendPc() { pcSpeaker.Suspend(); }
void ResumePc() { pcSpeaker.Resume(); }

const Speaker Pc = {"the PC speaker", nullptr,  OpenPc, SetPc,
                    SameTime,         Nothing,  NoLag,  NothingFrom,
                    SuspendPc,        ResumePc, Nothing};

// A sound card falls silent with the process, after the orderly stop once
// the last line has played out; its stream stops with the process's
// threads.  The test output is a sound card on outputs of its own.
bool OpenCard(const char* tried) {
  TheSoundCard().Open(CardOutputs(), tried);
  return true;
}

bool OpenTestOutput(const char* tried) {
  TheSoundCard().Open(TestOutputs(), tried);
  return true;
}

void SetCard(uint16_t divisor) { TheSoundCard().Set(divisor); }
int64_t CardTimeMoves(int64_t time) { return TheSoundCard().TimeMoves(time); }
void CardBeforeSleep() { TheSoundCard().CaughtUp(); }
int64_t CardLag() { return TheSoundCard().Lag(); }
void CardSilenceFrom(int64_t time) { TheSoundCard().SilenceFrom(time); }
void CardCloseBeforeExit() { TheSoundCard().CloseBeforeExit(); }

const Speaker TestOutput = {
    "the test output", PacedFileOutputNamed, OpenTestOutput,
    SetCard,           CardTimeMoves,        CardBeforeSleep,
    CardLag,           CardSilenceFrom,      Nothing,
    Nothing,           CardCloseBeforeExit};

const Speaker Card = {
    "the sound card",   nullptr, OpenCard,        SetCard, CardTimeMoves,
    CardBeforeSleep,    CardLag, CardSilenceFrom, Nothing, Nothing,
    CardCloseBeforeExit};

const Speaker* const All[] = {&TestOutput, &Pc, &Card};

}  // namespace

const Speaker NoSpeaker = {"no speaker", nullptr, Absent, Ignore,
                           SameTime,     Nothing, NoLag,  NothingFrom,
                           Nothing,      Nothing, Nothing};

SpeakerList Speakers() { return {All, sizeof All / sizeof All[0]}; }

}  // namespace posix
