#include "platform/windows/audio/sound_card.h"

#include <windows.h>
// COM, after windows.h.
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "live/sound_engine.h"
#include "live/time_units.h"
#include "platform/windows/audio/wasapi_output.h"
#include "platform/windows/break_events.h"
#include "platform/windows/clock.h"
#include "platform/windows/standard_error.h"
#include "synth/square_synth.h"

namespace windows {

namespace {

using live::NanosecondsPerMillisecond;
using live::NanosecondsPerSecond;
using live::SoundEngine;
using live::SteadyNanoseconds;
using std::chrono::milliseconds;

// How long the first line waits for the device, and how often a lost one
// is tried again.
constexpr milliseconds FirstOutputWait{500};
constexpr unsigned RetryMilliseconds = 300;
// A stream whose device has not asked for samples for this long has
// stalled.
constexpr int64_t StallTimeout = 1000 * NanosecondsPerMillisecond;
// The longest the end of the process waits for the sound.
constexpr int64_t LongestDrain = 500 * NanosecondsPerMillisecond;
// Beyond what the device says it has queued: the period the audio system
// is mixing (under Wine, what its sound server holds), which the end of
// the process would cut off the last line.
constexpr int64_t DrainMargin = 10 * NanosecondsPerMillisecond;
// How late the player's thread wakes for a change, at the most, on the
// high-resolution timer (part of every lead).
constexpr int64_t PlayerLateness = 2 * NanosecondsPerMillisecond;

SoundEngine* engine = nullptr;
std::mutex lock;
std::condition_variable changed;
// Held by whoever opens or closes the stream: the output's thread, or the
// end of the process, which closes it for good (`closed`).
std::mutex streamOwner;
bool closed = false;
bool attempted = false;  // The first attempt to open has ended.
std::atomic<bool> sounding{false};
int64_t openedAt = 0;
bool told = false;
// Player's thread: the newest pitch, not yet handed to the engine.
uint16_t pendingDivisor = 0;
bool pending = false;
// Player's thread: the sound was silenced ahead of the script; the next
// line that takes time sounds the script's pitch again.
bool silencedAhead = false;
bool scriptBegun = false;
bool caughtUpTold = false;

bool Works() {
  int64_t last = engine->LastCallback();
  return WasapiOutputWorks() &&
         (last == 0 || SteadyNanoseconds() - last < StallTimeout);
}

// Once, when nothing has opened within the first wait.  The player goes on
// timing its script, and the output's thread on trying.
void TellNothingSounds() {
  int64_t waited = SteadyNanoseconds() - openedAt;
  if (told || waited < std::chrono::nanoseconds(FirstOutputWait).count()) {
    return;
  }
  told = true;
  SayOnStandardError("tonescript: no sound: tried the default audio device\n");
}

void RunOutput() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (;;) {
    std::unique_lock<std::mutex> owner(streamOwner);
    if (closed) return;
    if (!sounding.load()) {
      bool opened = OpenWasapiOutput(engine);
      if (!opened) TellNothingSounds();
      // The line is for a player that never sounded, not for one whose
      // device went away for a while.
      told |= opened;
      {
        std::lock_guard<std::mutex> guard(lock);
        sounding.store(opened);
        attempted = true;
      }
      changed.notify_all();
      owner.unlock();
      if (!opened) Sleep(told ? RetryMilliseconds : 50);
      continue;
    }
    owner.unlock();
    AwaitWasapiChange(RetryMilliseconds);
    if (Works()) continue;
    owner.lock();
    if (closed) return;
    CloseWasapiOutput();
    sounding.store(false);
  }
}

// Player's thread: the newest pitch sounds from `time`.
void HandOverPitch(int64_t time) {
  if (silencedAhead) pending = true;
  silencedAhead = false;
  if (!pending || engine == nullptr) return;
  pending = false;
  engine->Set(time, pendingDivisor);
}

// Waits up to `until` while `going` holds and no break came.
template <typename Going>
bool DrainWhile(Going going, int64_t until) {
  while (going()) {
    if (SteadyNanoseconds() > until || BreakKeyCame() || SystemBreakCame()) {
      return false;
    }
    Sleep(1);
  }
  return true;
}

// Waits for the silence to reach the device, then for it to sound whole
// (the synth's last edge): one buffer more, the device's queue and the
// margin.
void Drain() {
  int64_t deadline = SteadyNanoseconds() + LongestDrain;
  if (!DrainWhile([] { return !engine->Drained() && engine->Streaming(); },
                  deadline)) {
    return;
  }
  uint64_t callbacks = engine->Callbacks();
  if (!DrainWhile([&] { return engine->Callbacks() == callbacks; }, deadline)) {
    return;
  }
  int64_t settle = static_cast<int64_t>(synth::SquareSynth::SettleFrames) *
                   NanosecondsPerSecond / SoundEngine::SampleRate;
  int64_t sounded = std::min(
      SteadyNanoseconds() + WasapiOutputLatency() + settle + DrainMargin,
      deadline);
  DrainWhile([&] { return SteadyNanoseconds() < sounded; }, deadline);
}

}  // namespace

void OpenSoundCard() {
  openedAt = SteadyNanoseconds();
  engine = new SoundEngine(WasapiChangeSignal());
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  engine->SetPlayerLateness(PlayerLateness);
  std::thread(RunOutput).detach();
  // While the output's thread reaches the device.
  engine->PrepareSynth();
  auto until = std::chrono::steady_clock::now() + FirstOutputWait;
  std::unique_lock<std::mutex> guard(lock);
  while (!attempted && !BreakKeyCame() && !SystemBreakCame() &&
         std::chrono::steady_clock::now() < until) {
    changed.wait_for(guard, milliseconds(5));
  }
}

void SetSoundCard(uint16_t divisor) {
  pendingDivisor = divisor;
  pending = true;
}

int64_t SoundCardTimeMoves(int64_t time) {
  if (!scriptBegun && engine != nullptr) {
    scriptBegun = true;
    time = engine->BeginScript(time);
  }
  HandOverPitch(time);
  return time;
}

int64_t SoundCardLag() {
  if (!sounding.load()) return 0;
  return WasapiOutputLag() + PlayerLateness;
}

// A change that comes after its moment falls on the first sample the
// device can still take.
void SilenceSoundCardFrom(int64_t time) {
  if (engine == nullptr) return;
  engine->Set(time, 0);
  silencedAhead = true;
}

void SoundCardCaughtUp() {
  if (caughtUpTold || !scriptBegun) return;
  caughtUpTold = true;
  engine->CaughtUp();
}

void CloseSoundCardBeforeExit() {
  if (engine == nullptr) return;
  HandOverPitch(CurrentChainStart());
  bool orderly =
      engine->Latest() == 0 && engine->Streaming() &&
      engine->LastCallback() != 0 &&
      SteadyNanoseconds() - engine->LastCallback() < StallTimeout / 5;
  if (orderly) Drain();
  // The stream stopped and released before the process ends: under Wine an
  // audio client still running as the process ends (after a break, which
  // skips the drain) could crash it, ending it by a fault instead of its
  // status.
  std::lock_guard<std::mutex> owner(streamOwner);
  closed = true;
  if (sounding.load()) CloseWasapiOutput();
  sounding.store(false);
}

}  // namespace windows
