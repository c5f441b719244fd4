// Where in the audio stream a timed tone change falls.
//
// The placer maps monotonic time onto the stream's sample count through the
// device's own clock (device_clock.h), a constant lead ahead: a change made
// at time t falls on the sample the device asks for at t + lead.  The
// distance between two changes in samples is therefore their distance in
// time at the device's true rate, and a tone lasts as long as its wait in
// real time on the card, to a fraction of a millisecond, however far the
// card's crystal is off and whatever the callback's buffer boundaries.
//
// The lead covers the jitter of the callbacks around the clock's estimate:
// a change always becomes known before the callback that plays it.  A
// change that comes later still (the player's thread was held up) is played
// at the start of the next buffer, never before an earlier one.
//
// The lead may be negative: an output that can rewrite what it has written
// but not yet played (a sound server's queue, a device's rewind) asks for
// samples well before they sound, and its changes fall on samples written
// already; those are rewritten in a window (BeginRewrite) that starts no
// earlier than the first sample still open to a rewrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "live/device_clock.h"

namespace live {

class EventPlacer {
 public:
  // `lead` in nanoseconds; an owner that starts each stream with Restart
  // gives none.
  explicit EventPlacer(double sampleRate, int64_t lead = 0);

  // A new stream from position 0, with a new lead; `calm` as in
  // DeviceClock::Reset.
  void Restart(int64_t lead, bool calm = false);

  // Starts a buffer of `frames` samples, asked for at monotonic `now`;
  // the clock follows the call unless `follow` is false (the output tells
  // it where the device stands through Follow).
  void BeginBuffer(int64_t now, std::size_t frames, bool follow = true);

  // The device asks for stream sample `end` at monotonic `now`: one point
  // of its clock.
  void Follow(int64_t now, int64_t end);

  // The offset in the current buffer at which a change at `time` takes
  // effect, or nothing when it belongs to a later buffer.  Offsets never go
  // back within a buffer.
  std::optional<std::size_t> Place(int64_t time);

  // Ends the current buffer.
  void EndBuffer();

  // A window of `frames` samples written already, from stream sample
  // `start` on, is rendered again; Place then gives offsets in it.  The
  // clock is left as it is.
  void BeginRewrite(int64_t start, std::size_t frames);

  // The stream sample a change at `time` falls on (before any clamping to a
  // buffer), and the samples written so far.
  int64_t SampleOf(int64_t time) const;
  int64_t Written() const { return bufferStart_; }

  // The changes placed so far stay where they fell: however far the next
  // buffer moves the clock's phase (a stream whose first buffer was placed
  // by the player's own time, not the device's; a server that moved the
  // stream), the lead takes the move up, so that later changes keep their
  // distance from the earlier ones.  Where the move would make the changes
  // placed sound earlier, the lead comes down by at most a few ms (more,
  // the changes would come too close to the sound for a rewrite): the one
  // line across a greater move is longer by the rest.
  // `unbounded`: the lead takes up the whole move either way (an output
  // that rewrites keeps its own bound on how early a change may fall).  A
  // stream that sounded later than its first buffer's estimate then keeps
  // that much more lead: the move lands in the silence before the sound,
  // never in a line heard after it.
  void KeepPlacement(bool unbounded = false) {
    keepPlacement_ = true;
    keepUnbounded_ = unbounded;
  }

  // The device's pace moved at once (clock's TakePhaseAfresh): the clock
  // takes its new phase at the next buffer, and the placement is kept.
  void DeviceMoved() {
    clock_.TakePhaseAfresh();
    KeepPlacement();
  }

  const DeviceClock& Clock() const { return clock_; }
  // The lead changes are placed with now: the stream's, moved where the
  // placement was kept.
  int64_t Lead() const { return lead_; }

 private:
  DeviceClock clock_;
  int64_t lead_;
  int64_t bufferStart_ = 0;  // Stream sample of the buffer's first frame.
  std::size_t bufferFrames_ = 0;
  // The window Place gives offsets in: the buffer, or a rewrite.
  int64_t windowStart_ = 0;
  std::size_t windowFrames_ = 0;
  std::size_t lastOffset_ = 0;
  bool keepPlacement_ = false;
  bool keepUnbounded_ = false;
};

}  // namespace live
