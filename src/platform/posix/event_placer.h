// Where in the audio stream a timed tone change falls.
//
// The placer maps monotonic time onto the stream's sample count with a fixed
// offset, so the distance between two changes in samples is exactly the
// distance between their times: a tone lasts as long as its wait, to the
// sample, whatever the callback's buffer boundaries.  The mapping runs a
// fixed lead behind the clock, because a change becomes known up to one
// callback period after the callback that would have had to play it.
//
// The mapping is set again when a change would fall before the current
// buffer (the device consumes faster than the clock, or the player was
// late) or too far ahead (the device stalled, the machine slept, or it
// consumes slower): that one tone is then longer or shorter, the rest keep
// their lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace posix {

class EventPlacer {
 public:
  // `lead` and `maxLead` in samples; a change is placed `lead` samples after
  // the sample playing when it was made, and set again beyond `maxLead`.
  EventPlacer(double sampleRate, int64_t lead, int64_t maxLead);

  // Starts a buffer of `frames` samples, rendered at monotonic `now`.
  void BeginBuffer(int64_t now, std::size_t frames);

  // The offset in the current buffer at which a change at `time` takes
  // effect, or nothing when it belongs to a later buffer.  Offsets never go
  // back within a buffer.
  std::optional<std::size_t> Place(int64_t time);

  // Ends the current buffer.
  void EndBuffer();

 private:
  // The stream sample a change at `time` falls on, under the current mapping.
  int64_t SampleAt(int64_t time) const;
  void Anchor(int64_t time);

  double samplesPerNanosecond_;
  int64_t lead_;
  int64_t maxLead_;
  bool anchored_ = false;
  int64_t anchorTime_ = 0;
  int64_t anchorSample_ = 0;
  int64_t bufferStart_ = 0;  // Stream sample of the buffer's first frame.
  int64_t bufferNow_ = 0;
  std::size_t bufferFrames_ = 0;
  std::size_t lastOffset_ = 0;
};

}  // namespace posix
