// What the player's thread and an audio output's callback share: the ring
// of timed changes, the synth, the placer, and what each side tells the
// other.
//
// The player's thread never waits for the output, with one exception: when
// the ring is full while the callback is taking events, it waits for room
// for up to a tenth of a second, so that no change is dropped.  While there
// is no stream, or the stream has stalled, only the newest pitch is kept;
// the next stream, or the stream once it moves again, starts with it: the
// sound comes back at the script's current place.
//
// A stream that a server lets the player fill at its own moment waits, at
// the start of the program, for the player's first change: the player then
// starts its script a head start in the past (the lead and the stream's
// buffer), runs through what that covers at once, and the stream's first
// buffer begins with the first line, heard as soon as it is written.  The
// sound keeps one constant delay behind the script from the first sample,
// so the first line is heard at once and whole while the buffer can be
// large (and the wake-ups few).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/posix/audio/event_placer.h"
#include "platform/posix/audio/speaker_events.h"
#include "synth/square_synth.h"

namespace posix {

class SoundEngine {
 public:
  static constexpr int SampleRate = 48000;

  SoundEngine();

  // Player's thread: the divisor's tone (0: silence) from `time` on.
  void Set(int64_t time, uint16_t divisor);

  // Output's thread, with no callback running: the next callback starts a
  // new stream at position 0 with the newest pitch, every later change
  // placed `lead` ns ahead of the device.
  // `headStart` > 0: before any change has been made, the stream waits
  // for the first one (Holding), `headStart` ns long.
  void StartStream(int64_t lead, bool calm = false, int64_t headStart = 0);
  // Output's thread: the stream is gone; changes are no longer queued.
  void StopStream();

  // Any thread: the stream waits for the player's first change and takes
  // no samples yet.
  bool Holding() const;
  // Output's thread: the holding stream is ready to take its first buffer
  // whenever the player releases it.  Until then the player's first change
  // gives up the hold.
  void OfferHeadStart() { offered_.store(true); }

  // Player's thread, before its first change at monotonic `now`: where its
  // chain of waits starts when the stream is holding and offered (the head
  // start before now), otherwise 0.
  int64_t StartHeadStart(int64_t now);
  // Player's thread: whether a change at `time` lies past what the held
  // stream's first buffer holds (the head start less the lead).
  bool HeadStartCovered(int64_t time) const {
    return time - chainStart_.load() >= headStart_.load() - lead_;
  }
  // Player's thread, once it has caught up with the head start, or has made
  // every change of the first buffer: true when the holding stream may now
  // take its first buffer.
  bool ReleaseHeadStart();

  // Callback's thread, between callbacks: the server moved the stream to
  // another sink; the changes keep their distances across the move.
  void StreamMoved() { placer_.DeviceMoved(); }

  // Callback: `frames` samples asked for at monotonic `now`.
  void Render(int64_t now, float* out, std::size_t frames);

  // Any thread: whether a stream runs, when its callback last ran, how many
  // callbacks have run, and whether every queued change has been played
  // into a buffer.
  bool Streaming() const { return streaming_.load(); }
  int64_t LastCallback() const { return lastCallback_.load(); }
  uint64_t Callbacks() const { return callbacks_.load(); }
  bool Drained() const { return events_.Empty() && !resync_.load(); }
  uint16_t Latest() const { return latest_.load(); }

 private:
  // At one change per millisecond, a second's worth; zero-length lines merge.
  static constexpr std::size_t RingCapacity = 1024;

  void DropQueued();

  enum Stage { Free, Holding_, Primed, Released };

  SpeakerEventRing<RingCapacity> events_;
  synth::SquareSynth synth_;
  EventPlacer placer_;
  std::atomic<uint16_t> latest_{0};
  std::atomic<bool> everSet_{false};
  std::atomic<int> stage_{Free};
  std::atomic<bool> offered_{false};
  std::atomic<int64_t> lead_{0};
  std::atomic<int64_t> headStart_{0};
  std::atomic<int64_t> chainStart_{0};  // Where the player's head start began.
  std::atomic<bool> streaming_{false};
  std::atomic<bool> resync_{false};
  std::atomic<int64_t> lastCallback_{0};
  std::atomic<uint64_t> callbacks_{0};
};

}  // namespace posix
