#include "live/sound_engine.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "live/speaker_render.h"
#include "live/time_units.h"

namespace live {

namespace {

// Changes closer together than one sample sound as the last of them.
constexpr int64_t MergeWindow = 1000000000 / SoundEngine::SampleRate;
// A callback that has not run for this long has stalled: the player's
// thread does not wait for it.
constexpr int64_t StalledAfter = 100 * NanosecondsPerMillisecond;
// The longest the player's thread waits for room in the ring.
constexpr int64_t LongestWait = 100 * NanosecondsPerMillisecond;

// Lines of 10 ms (the shortest that take time) note two states each: the
// history reaches back over a whole rewrite of them.
static_assert(SoundEngine::LongestRewrite / (SoundEngine::SampleRate / 100) *
                          2 +
                      SoundEngine::LongestRewrite / SynthHistory::Spacing <
                  SynthHistory::Capacity,
              "the history covers a rewrite of 10 ms lines");

class SteadyWait final : public PlayerWait {
 public:
  int64_t Now() override { return SteadyNanoseconds(); }
  void Pause() override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
};

SteadyWait steadyWait;

}  // namespace

// The ring as the callback takes it with a silence asked for: the changes
// pushed before the ask at or after its time are dropped, and the silence
// comes at its time, after the earlier ones.
class SoundEngine::SilencedEvents {
 public:
  explicit SilencedEvents(SoundEngine& engine)
      : ring_(engine.events_),
        pending_(engine.silencePending_),
        silence_(engine.silence_) {}

  bool PeekTime(int64_t* time) {
    DropOverridden();
    if (pending_.load() && !EarlierFirst(time)) {
      *time = silence_.From;
      return true;
    }
    return ring_.PeekTime(time);
  }

  uint16_t Pop() {
    int64_t time;
    if (pending_.load() && !EarlierFirst(&time)) {
      pending_.store(false);
      return 0;
    }
    return ring_.Pop();
  }

 private:
  bool BeforeTheAsk() const { return ring_.TakenCount() < silence_.Before; }

  bool EarlierFirst(int64_t* time) const {
    return ring_.PeekTime(time) && BeforeTheAsk() && *time < silence_.From;
  }

  void DropOverridden() {
    int64_t time;
    while (ring_.PeekTime(&time) && BeforeTheAsk() && time >= silence_.From) {
      ring_.Pop();
    }
  }

  SpeakerEventRing<RingCapacity>& ring_;
  std::atomic<bool>& pending_;
  const Silence& silence_;
};

SoundEngine::SoundEngine(ChangeSignal* changes, PlayerWait* wait)
    : placer_(SampleRate),
      changes_(changes),
      wait_(wait != nullptr ? wait : &steadyWait) {}

void SoundEngine::Set(int64_t time, uint16_t divisor) {
  latestTime_.store(time);
  latest_.store(divisor);
  if (!streaming_.load()) return;
  int64_t waitedFrom = 0;
  while (events_.Push({time, divisor}, MergeWindow) == PushResult::Full) {
    int64_t now = wait_->Now();
    if (waitedFrom == 0) waitedFrom = now;
    if (now - lastCallback_.load() > StalledAfter ||
        now - waitedFrom > LongestWait) {
      // The callback will take up the newest pitch when it moves again.
      resync_.store(true);
      break;
    }
    wait_->Pause();
  }
  // One signal until the output takes it: a wake-up per change at most.
  if (depth_.load() > 0) Signal();
}

void SoundEngine::SilenceFrom(int64_t time) {
  latestTime_.store(time);
  latest_.store(0);
  if (!streaming_.load()) return;
  {
    std::lock_guard<std::mutex> guard(silenceLock_);
    asked_ = {time, events_.PushedCount()};
    silenceAsked_.store(true);
  }
  // Every output hears of it at once: one with a depth rewrites, a device
  // without one may drop what it holds (LateSilence).
  Signal();
}

int64_t SoundEngine::LateSilence() {
  TakeSilence();
  if (!silencePending_.load() || !placer_.Clock().Started()) return -1;
  int64_t sample = placer_.SampleOf(silence_.From);
  return sample < placer_.Written() ? sample : -1;
}

void SoundEngine::TakeSilence() {
  if (!silenceAsked_.load()) return;
  std::lock_guard<std::mutex> guard(silenceLock_);
  silence_ = asked_;
  silenceAsked_.store(false);
  silencePending_.store(true);
}

void SoundEngine::Signal() {
  if (changes_ != nullptr && !signalled_.exchange(true)) changes_->Raise();
}

// The signal is taken before the flag is cleared: cleared first, a change
// made in between raised a signal that the take then swallowed, and the
// flag, set again, kept every later change from raising one.  Before the
// stream's first write (which waits for the signal) that silenced the
// stream for good.  Taken first, a change made in between finds the flag
// still set, and the caller, which looks at what changed after this call,
// sees it.
void SoundEngine::TakeChangeSignal() {
  if (changes_ != nullptr) changes_->Take();
  signalled_.store(false);
}

// With no callback running, this thread may take the callback's part.
// Streaming is set first: a change made meanwhile is either queued or seen
// as the newest pitch below.
void SoundEngine::PrepareSynth() {
  std::call_once(synthBuilt_, [this] { synth_.emplace(SampleRate); });
}

void SoundEngine::StartStream(int64_t lead, int64_t depth, bool calm,
                              int64_t reach) {
  PrepareSynth();
  lead += playerLateness_ + (depth > 0 ? rewriteLateness_ : 0);
  lead_ = lead;
  reach_ = reach > 0 ? reach - lead : 0;
  depth_ = depth;
  depthFrames_ = depth * SampleRate / NanosecondsPerSecond;
  soundFollowed_ = false;
  awaitsScript_.store(false);
  streaming_.store(true);
  resync_.store(false);
  {
    std::lock_guard<std::mutex> guard(silenceLock_);
    silenceAsked_.store(false);
  }
  comebackTime_ = latestTime_.load();
  comebackPlaced_ = false;
  comebackPitch_ = DropQueued();
  history_.Clear();
  placer_.Restart(lead - depth, calm);
  soundLead_.store(lead);
  lastCallback_.store(0);
}

void SoundEngine::StopStream() {
  streaming_.store(false);
  awaitsScript_.store(false);
}

void SoundEngine::AwaitScript(int64_t firstSample) {
  std::lock_guard<std::mutex> guard(startLock_);
  if (scriptBegun_) return;
  head_ = lead_.load() - firstSample;
  awaitsScript_.store(true);
}

int64_t SoundEngine::BeginScript(int64_t time) {
  std::lock_guard<std::mutex> guard(startLock_);
  if (scriptBegun_) return time;
  scriptBegun_ = true;
  if (!awaitsScript_.load()) return time;
  firstAsk_.store(time);
  return time - head_;
}

void SoundEngine::CaughtUp() {
  if (!awaitsScript_.load() || scriptCaughtUp_.load()) return;
  {
    std::lock_guard<std::mutex> guard(startLock_);
    if (!scriptBegun_) return;
  }
  scriptCaughtUp_.store(true);
  Signal();
}

int64_t SoundEngine::AskedAt(int64_t now) const {
  if (!awaitsScript_.load() || placer_.Written() != 0) return now;
  return firstAsk_.load();
}

uint16_t SoundEngine::DropQueued() {
  SpeakerEvent event;
  while (events_.Take(&event)) {
  }
  silencePending_.store(false);
  uint16_t newest = latest_.load();
  synth_->SetDivisor(newest);
  return newest;
}

void SoundEngine::RenderNoted(int64_t sample, float* out, std::size_t count) {
  while (count > 0) {
    std::size_t phase =
        static_cast<std::size_t>(sample) % SynthHistory::Spacing;
    if (phase == 0) history_.Note(sample, *synth_);
    std::size_t part = std::min(count, SynthHistory::Spacing - phase);
    synth_->Render(out, part);
    out += part;
    sample += static_cast<int64_t>(part);
    count -= part;
  }
}

void SoundEngine::RenderWindow(int64_t now, int64_t start, float* out,
                               std::size_t frames) {
  SilencedEvents events(*this);
  if (depth_.load() == 0) {
    RenderSpeakerWindow(events, placer_, *synth_, frames,
                        [&](std::size_t offset, std::size_t count) {
                          synth_->Render(out + offset, count);
                        });
    return;
  }
  int pieces = 0;  // One more than the changes taken.
  RenderSpeakerWindow(events, placer_, *synth_, frames,
                      [&](std::size_t offset, std::size_t count) {
                        ++pieces;
                        if (count == 0) return;
                        int64_t sample = start + static_cast<int64_t>(offset);
                        // The state each change leaves, for a rewrite that
                        // starts after it.
                        history_.Note(sample, *synth_);
                        RenderNoted(sample, out + offset, count);
                      });
  // A change taken sounds a lead from now at the earliest.
  if (pieces > 1) lastChangeSounds_.store(now + StreamLead());
}

void SoundEngine::FollowSound(int64_t now, int64_t delay) {
  soundFollowed_ = true;
  // The sample sounding now, and the one asked for a depth ahead of it.
  int64_t sounding =
      placer_.Written() - delay * SampleRate / NanosecondsPerSecond;
  placer_.Follow(AskedAt(now), sounding + depthFrames_);
}

// The first buffer's place was only estimated: a server says nothing of
// it before the stream plays, and a device's clock takes its phase from its
// second buffer (the first is the device filling its own).  Where the first
// buffer carried changes (a server's stream, which starts with the pitch
// the sound comes back at; a stream whose first line sounds from its first
// sample), they keep their distances once the next buffer says where the
// stream is: the line the sound starts or comes back in is heard for what
// is left of it, and the changes after it sound as far from it as they
// were made: on a server whichever way the sound moved, on a device down
// by a few ms at most (event_placer.h).
void SoundEngine::KeepFirstPlacement() {
  if (soundFollowed_) {
    placer_.KeepPlacement(true);
  } else if (awaitsScript_.load() || comebackPlaced_) {
    placer_.KeepPlacement();
  }
}

// A device's first write fills its buffer at once, and the clock puts
// that buffer before the moment of the write: the device plays it from
// then on, so its first samples stand for moments a buffer before the
// write.  With the newest pitch from the first sample, the line the sound
// comes back in (after a reopen, or an open that came late) would be heard
// up to a buffer longer than it is; it starts at its own moment instead.
std::size_t SoundEngine::SilenceBeforeComeback(float* out, std::size_t frames) {
  if (depth_.load() > 0 || soundFollowed_ || awaitsScript_.load() ||
      placer_.Written() != 0 || comebackPitch_ == 0) {
    return 0;
  }
  int64_t sample = placer_.SampleOf(comebackTime_);
  if (sample <= 0) return 0;
  std::size_t silent = std::min(static_cast<std::size_t>(sample), frames);
  // From rest: the wave the last stream left would end in a click.
  synth_.emplace(SampleRate);
  synth_->Render(out, silent);
  synth_->SetDivisor(comebackPitch_);
  placer_.BeginRewrite(static_cast<int64_t>(silent), frames - silent);
  comebackPlaced_ = true;
  return silent;
}

void SoundEngine::Render(int64_t now, float* out, std::size_t frames) {
  lastCallback_.store(now);
  if (resync_.exchange(false)) {
    comebackTime_ = latestTime_.load();
    comebackPitch_ = DropQueued();
  }
  TakeSilence();
  placer_.BeginBuffer(AskedAt(now), frames, !soundFollowed_);
  std::size_t silent = SilenceBeforeComeback(out, frames);
  RenderWindow(now, placer_.Written() + static_cast<int64_t>(silent),
               out + silent, frames - silent);
  placer_.EndBuffer();
  if (placer_.Written() == static_cast<int64_t>(frames)) KeepFirstPlacement();
  soundLead_.store(StreamLead());
  callbacks_.fetch_add(1);
}

// The first sample to rewrite: the first change's, or the reach from now
// when it is late (or the stream resynchronises), and never further back than a
// rewrite reaches; past the samples written when there is nothing to do.
int64_t SoundEngine::RewriteStart(int64_t now, int64_t ahead, bool resync) {
  int64_t written = placer_.Written();
  // The reach counts from what the sink has taken: a later sound the
  // placement kept (KeepPlacement: a sink further from its card) moved the
  // changes, not that.
  int64_t kept =
      std::max<int64_t>(0, placer_.Lead() - (lead_.load() - depth_.load()));
  int64_t start = placer_.SampleOf(now + reach_ + ahead - kept);
  int64_t time;
  if (!resync) {
    if (!SilencedEvents(*this).PeekTime(&time)) return written;
    start = std::max(start, placer_.SampleOf(time));
  }
  start = std::max(start, written - static_cast<int64_t>(LongestRewrite));
  return std::max(start, history_.Oldest());
}

std::size_t SoundEngine::Rewrite(int64_t now, float* out, std::size_t most,
                                 int64_t ahead) {
  if (depth_.load() == 0 || !placer_.Clock().Started()) return 0;
  bool resync = resync_.exchange(false);
  if (resync) DropQueued();
  TakeSilence();
  int64_t written = placer_.Written();
  int64_t start = std::max(RewriteStart(now, ahead, resync),
                           written - static_cast<int64_t>(most));
  if (start >= written) return 0;
  int64_t restored = history_.RestoreAtOrBefore(start, &synth_);
  if (restored < 0) return 0;
  // From the state kept to the first sample rewritten, as written before.
  for (int64_t at = restored; at < start;) {
    std::size_t part = static_cast<std::size_t>(
        std::min<int64_t>(start - at, SynthHistory::Spacing));
    synth_->Render(scratch_, part);
    at += static_cast<int64_t>(part);
  }
  if (resync) synth_->SetDivisor(latest_.load());
  std::size_t frames = static_cast<std::size_t>(written - start);
  placer_.BeginRewrite(start, frames);
  RenderWindow(now, start, out, frames);
  return frames;
}

}  // namespace live
