// What the player's thread and an audio output share: the ring of timed
// changes, the synth, the placer, and what each side tells the other.
//
// The player's thread makes each change at its moment in sound time: the
// stop file and ESC are looked for as the lines sound, as on a PC.  An
// output asks for samples some time before they sound (its depth: a sound
// server's queue, a device's buffer), and a change that comes meanwhile
// falls on samples it has written already.  The engine places every change
// `lead` after it was made, in sound time; an output with a depth has those
// samples rewritten (Rewrite) and replaces what it wrote: a sound server by
// the write's seek, ALSA by a rewind.  An output that cannot rewrite has a
// depth of 0 and a lead that covers its own buffer: its changes come after
// the samples it has written, as with a device that asks for little at a
// time.
//
// The contract for an output:
//   - StartStream(lead, depth, calm) before its first callback, on its own
//     thread, with no callback running; StopStream once it is gone.
//   - Optionally AwaitScript right after StartStream: no write while
//     FirstWriteHeld(); the first write then sounds the script's first
//     line from its first sample.
//   - Render(now, out, frames) whenever the device asks for samples: the
//     next `frames` after those written, asked for at monotonic `now`.  The
//     device's clock is followed from these calls: `frames` samples asked
//     for at `now` sound `depth` later.  An output that knows when the
//     next sample it writes sounds (a server's latency) tells FollowSound
//     instead: the clock then follows the sound itself.
//   - With a depth: whenever the engine's change signal is raised (take
//     it with TakeChangeSignal()), and before each Render, Rewrite(now, out,
//     most): the last n samples written (n returned, at most `most`) are
//     replaced by `out`.  The output must be able to reach back over `depth -
//     lead` of what it has written: what lies closer to the sound than the lead
//     is never rewritten.
//
// The player's thread never waits for the output, with one exception: when
// the ring is full while the output is taking events, it waits for room
// for up to a tenth of a second, so that no change is dropped.  While there
// is no stream, or the stream has stalled, only the newest pitch is kept;
// the next stream, or the stream once it moves again, starts with it: the
// sound comes back at the script's current place, the line it falls in
// heard for what is left of it, never longer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "live/change_signal.h"
#include "live/event_placer.h"
#include "live/player_wait.h"
#include "live/sound_engine_history.h"
#include "live/speaker_events.h"
#include "synth/square_synth.h"

namespace live {

class SoundEngine {
 public:
  static constexpr int SampleRate = 48000;
  // The most a rewrite reaches back over, in samples: 250 ms, well within
  // what the synth's history keeps for 10 ms lines (see the assert).
  static constexpr std::size_t LongestRewrite = SampleRate / 4;

  // `changes` wakes the output's thread (see ChangeSignal), for as long
  // as the engine lives; nullptr: the output rewrites at its requests only.
  // `wait`: how the player's thread waits for room in the ring (see
  // PlayerWait); nullptr: the steady clock and a real sleep.
  explicit SoundEngine(ChangeSignal* changes = nullptr,
                       PlayerWait* wait = nullptr);
  SoundEngine(const SoundEngine&) = delete;
  SoundEngine& operator=(const SoundEngine&) = delete;

  // Any thread: builds the synth (its step table takes a few ms), once;
  // StartStream does it at the latest.  Called early, it overlaps with an
  // output's opening.
  void PrepareSynth();

  // Player's thread: the divisor's tone (0: silence) from `time` on.
  void Set(int64_t time, uint16_t divisor);

  // Player's thread: silence from `time` on, however much of what came
  // after it has been queued or written already (a stop request seen once
  // the player's time had passed the line boundary the sound has yet to
  // reach): the changes made before this call at or after `time` are
  // dropped, and the silence falls at `time`, or on the first sample a
  // rewrite still reaches.  Changes made after the call sound as usual.
  void SilenceFrom(int64_t time);

  // Before any stream: how late the player's thread may wake for a change
  // (it is favoured by the scheduler or not).  Every stream's lead covers
  // it besides the output's own.
  void SetPlayerLateness(int64_t lateness) { playerLateness_ = lateness; }
  // Before any stream: how late the output's thread may wake for a change
  // (favoured by the scheduler or not).  A stream with a depth rewrites on
  // that thread once the player's has made the change, so its lead covers
  // both wake-ups; one without a depth covers the output's own buffer.
  void SetRewriteLateness(int64_t lateness) { rewriteLateness_ = lateness; }

  // Output's thread, with no callback running: the next callback starts a
  // new stream at position 0 with the newest pitch.  `lead` and `depth` in
  // ns as above; `calm` as in DeviceClock::Reset; `reach`: how close to the
  // sound a rewrite may start (a change that comes later than its lead
  // less this is placed that far from now, and its line is that much
  // shorter).  0: the lead.
  void StartStream(int64_t lead, int64_t depth = 0, bool calm = false,
                   int64_t reach = 0);
  // Output's thread: the stream is gone; changes are no longer queued.
  void StopStream();

  // Output's thread, after StartStream: a stream that opens before the
  // script's first line holds its first write back for it, so that the
  // line sounds from the stream's first sample.  `firstSample`: where the
  // engine's clock puts that sample against the moment of the first write
  // (a sound server's delay, or minus the buffer a device takes at once).
  void AwaitScript(int64_t firstSample);
  // Player's thread: the script's first line that takes time starts at
  // `time`.  Gives where it starts in the player's time: where a stream
  // awaits it, early enough for it to sound from the stream's first sample
  // (the player then runs through what lies before now at once); else
  // `time`.
  int64_t BeginScript(int64_t time);
  // Player's thread: it has caught up with its clock (the lines up to now
  // are queued): the first write that awaited the script goes ahead.
  void CaughtUp();
  // Output's thread: the stream's first write waits (AwaitScript); the
  // change descriptor becomes readable once it may go ahead.
  bool FirstWriteHeld() const {
    return awaitsScript_.load() && !scriptCaughtUp_.load();
  }

  // Callback's thread, between callbacks: the server moved the stream to
  // another sink; the changes keep their distances across the move.
  void StreamMoved() { placer_.DeviceMoved(); }

  // Callback's thread, for an output that knows when what it writes
  // sounds (a server's latency): the next sample written sounds `delay` ns
  // after monotonic `now`.  The device's clock then follows the sound
  // itself, not the callbacks' times; call it before Rewrite and Render.
  void FollowSound(int64_t now, int64_t delay);

  // Callback: `frames` samples asked for at monotonic `now`.
  void Render(int64_t now, float* out, std::size_t frames);

  // Callback's thread, for a stream with a depth: the changes that fall on
  // samples written already, as the last n of them (n returned, at most
  // `most`), 0 when none does.  `ahead`: how far beyond the sound the
  // device has taken samples already (a sink renders ahead of its card):
  // a rewrite starts beyond that and the reach.
  std::size_t Rewrite(int64_t now, float* out, std::size_t most,
                      int64_t ahead = 0);

  // Callback's thread, between callbacks, for a stream without a depth
  // whose device can drop what it holds but not rewrite it (ALSA): the
  // stream sample a silence asked for falls on when that sample has been
  // written already, else -1.  The device then plays up to it and drops
  // the rest; the next Render writes silence.  The silence wakes the
  // output's thread (the change signal) when it is asked for.
  int64_t LateSilence();

  // Output's thread, woken by the change signal: the next change wakes
  // it again.
  void TakeChangeSignal();

  // Any thread: whether a stream runs, when its callback last ran, how many
  // callbacks have run, and whether every queued change has been played
  // into a buffer.
  bool Streaming() const { return streaming_.load(); }
  int64_t LastCallback() const { return lastCallback_.load(); }
  uint64_t Callbacks() const { return callbacks_.load(); }
  bool Drained() const {
    return events_.Empty() && !resync_.load() && !silenceAsked_.load() &&
           !silencePending_.load();
  }
  uint16_t Latest() const { return latest_.load(); }
  // Any thread: the monotonic time the last change taken from the ring
  // sounds at, on a stream with a depth (0 before any).
  int64_t LastChangeSounds() const { return lastChangeSounds_.load(); }
  bool Rewrites() const { return depth_.load() > 0; }
  // Any thread: how long after its moment a change sounds on this stream,
  // the player's lateness included: the stream's lead, moved where the
  // placement was kept (event_placer.h); and that lateness.
  int64_t SoundLead() const { return soundLead_.load(); }
  int64_t PlayerLateness() const { return playerLateness_; }

 private:
  // At one change per 10 ms line, ten seconds' worth; zero-length lines
  // merge before they come here.
  static constexpr std::size_t RingCapacity = 1024;

  // A silence asked for (SilenceFrom): from when, and how many changes had
  // been pushed before it.
  struct Silence {
    int64_t From = 0;
    std::size_t Before = 0;
  };
  class SilencedEvents;

  // Gives the pitch the synth goes on with: the newest.
  uint16_t DropQueued();
  // Callback's thread: takes up a silence asked for since the last call.
  void TakeSilence();
  // Renders the placer's window from stream sample `start`, noting the
  // synth's states as it goes on a stream with a depth.
  void RenderWindow(int64_t now, int64_t start, float* out, std::size_t frames);
  void RenderNoted(int64_t sample, float* out, std::size_t count);
  int64_t RewriteStart(int64_t now, int64_t ahead, bool resync);

  void Signal();
  // How long after its moment a change sounds: the stream's lead, moved
  // where the placement was kept.
  int64_t StreamLead() const { return placer_.Lead() + depth_.load(); }
  // The moment the device asks for the first write: the player's own,
  // where the first write awaited the script.
  int64_t AskedAt(int64_t now) const;
  // After the first buffer: the changes placed in it keep their place
  // however the next buffer moves the device's clock.
  void KeepFirstPlacement();
  // A device's stream that opens once the script has begun: the samples of
  // its first buffer that lie before the newest pitch's moment are
  // silent.  Gives how many there are.
  std::size_t SilenceBeforeComeback(float* out, std::size_t frames);

  SpeakerEventRing<RingCapacity> events_;
  std::once_flag synthBuilt_;
  std::optional<synth::SquareSynth> synth_;
  SynthHistory history_;
  EventPlacer placer_;
  float scratch_[SynthHistory::Spacing];
  ChangeSignal* changes_;
  PlayerWait* wait_;
  std::atomic<bool> signalled_{false};
  std::atomic<uint16_t> latest_{0};
  std::atomic<int64_t> latestTime_{0};  // The newest pitch's moment.
  // A device's stream: the moment of the pitch it starts with, and whether
  // its first buffer placed it.
  int64_t comebackTime_ = 0;
  uint16_t comebackPitch_ = 0;
  bool comebackPlaced_ = false;
  std::atomic<int64_t> lead_{0};
  // Less the lead: how far from now a rewrite starts at the earliest.
  int64_t reach_ = 0;
  int64_t playerLateness_ = 0;
  int64_t rewriteLateness_ = 0;
  std::atomic<int64_t> depth_{0};
  int64_t depthFrames_ = 0;
  bool soundFollowed_ = false;  // FollowSound was called on this stream.
  std::atomic<bool> streaming_{false};
  std::atomic<bool> resync_{false};
  std::atomic<int64_t> lastCallback_{0};
  std::atomic<uint64_t> callbacks_{0};
  std::atomic<int64_t> lastChangeSounds_{0};
  std::atomic<int64_t> soundLead_{0};
  // The script's start (BeginScript), and the stream that awaits it.
  std::mutex startLock_;
  bool scriptBegun_ = false;
  std::atomic<bool> awaitsScript_{false};
  std::atomic<bool> scriptCaughtUp_{false};
  int64_t head_ = 0;  // How far the first line lies before the first ask.
  std::atomic<int64_t> firstAsk_{0};
  // The silence asked for, handed over under the lock; the callback's
  // copy, pending until it has been placed.
  std::mutex silenceLock_;
  Silence asked_;
  std::atomic<bool> silenceAsked_{false};
  Silence silence_;
  std::atomic<bool> silencePending_{false};
};

}  // namespace live
