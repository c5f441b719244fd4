#include "platform/posix/audio/sound_engine.h"

#include <time.h>

#include "platform/posix/audio/speaker_render.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

// Changes closer together than one sample sound as the last of them.
constexpr int64_t MergeWindow = 1000000000 / SoundEngine::SampleRate;
// A callback that has not run for this long has stalled: the player's
// thread does not wait for it.
constexpr int64_t StalledAfter = 100 * NanosecondsPerMillisecond;
// The longest the player's thread waits for room in the ring.
constexpr int64_t LongestWait = 100 * NanosecondsPerMillisecond;

void Pause() {
  timespec pause = {0, 200000};
  nanosleep(&pause, nullptr);
}

}  // namespace

SoundEngine::SoundEngine() : synth_(SampleRate), placer_(SampleRate, 0) {}

void SoundEngine::Set(int64_t time, uint16_t divisor) {
  latest_.store(divisor);
  everSet_.store(true);
  // A hold not taken up is given up: the stream starts as any other.
  int holding = Holding_;
  stage_.compare_exchange_strong(holding, Free);
  if (!streaming_.load()) return;
  int64_t waitedFrom = 0;
  while (events_.Push({time, divisor}, MergeWindow) == PushResult::Full) {
    int64_t now = MonotonicNanoseconds();
    if (waitedFrom == 0) waitedFrom = now;
    if (now - lastCallback_.load() > StalledAfter ||
        now - waitedFrom > LongestWait) {
      // The callback will take up the newest pitch when it moves again.
      resync_.store(true);
      return;
    }
    Pause();
  }
}

// With no callback running, this thread may take the callback's part.
// Streaming is set first: a change made meanwhile is either queued or seen
// as the newest pitch below.
void SoundEngine::StartStream(int64_t lead, bool calm, int64_t headStart) {
  lead_ = lead;
  headStart_ = headStart;
  offered_.store(false);
  stage_.store(headStart > 0 && !everSet_.load() ? Holding_ : Free);
  streaming_.store(true);
  resync_.store(false);
  DropQueued();
  placer_.Restart(lead, calm);
  lastCallback_.store(0);
}

void SoundEngine::StopStream() {
  streaming_.store(false);
  stage_.store(Free);
}

bool SoundEngine::Holding() const {
  int stage = stage_.load();
  return stage == Holding_ || stage == Primed;
}

int64_t SoundEngine::StartHeadStart(int64_t now) {
  if (!offered_.load() || stage_.load() != Holding_) return 0;
  int64_t start = now - headStart_.load();
  chainStart_.store(start);
  int expected = Holding_;
  return stage_.compare_exchange_strong(expected, Primed) ? start : 0;
}

bool SoundEngine::ReleaseHeadStart() {
  int expected = Primed;
  return stage_.compare_exchange_strong(expected, Released);
}

void SoundEngine::DropQueued() {
  SpeakerEvent event;
  while (events_.Take(&event)) {
  }
  synth_.SetDivisor(latest_.load());
}

void SoundEngine::Render(int64_t now, float* out, std::size_t frames) {
  int expected = Released;
  bool first = stage_.compare_exchange_strong(expected, Free);
  if (first) {
    // The first buffer ends where the head start's end falls: its first
    // sample is the first change's, `lead` after the chain's start.
    now = chainStart_.load() + lead_ +
          static_cast<int64_t>(frames) * NanosecondsPerSecond / SampleRate;
  }
  lastCallback_.store(now);
  if (resync_.exchange(false)) DropQueued();
  RenderSpeakerBuffer(events_, placer_, synth_, now, out, frames);
  // The server's requests then come later than the first buffer's time by
  // its own delay (about 30 ms on a null sink), never earlier: the lead
  // grows by that, and the first lines keep their lengths.
  if (first) placer_.KeepPlacement();
  callbacks_.fetch_add(1);
}

}  // namespace posix
