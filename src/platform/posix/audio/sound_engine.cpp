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
void SoundEngine::StartStream(int64_t lead, bool calm) {
  streaming_.store(true);
  resync_.store(false);
  DropQueued();
  placer_.Restart(lead, calm);
  lastCallback_.store(0);
}

void SoundEngine::StopStream() { streaming_.store(false); }

void SoundEngine::DropQueued() {
  SpeakerEvent event;
  while (events_.Take(&event)) {
  }
  synth_.SetDivisor(latest_.load());
}

void SoundEngine::Render(int64_t now, float* out, std::size_t frames) {
  lastCallback_.store(now);
  if (resync_.exchange(false)) DropQueued();
  RenderSpeakerBuffer(events_, placer_, synth_, now, out, frames);
  callbacks_.fetch_add(1);
}

}  // namespace posix
