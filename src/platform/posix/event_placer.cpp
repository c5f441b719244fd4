/*
 * Turns change times into sample offsets within one buffer at a time. BeginBuffer comes first,
 * then Place for each change, then EndBuffer, which moves the stream position on by the buffer's
 * frames. The mapping outlives the buffer.
 */
#include "platform/posix/event_placer.h"

#include <cmath>

namespace posix {

EventPlacer::EventPlacer(double sampleRate, int64_t lead, int64_t maxLead)
    : samplesPerNanosecond_(sampleRate / 1e9), lead_(lead), maxLead_(maxLead) {}

void EventPlacer::BeginBuffer(int64_t now, std::size_t frames) {
  bufferNow_ = now;
  bufferFrames_ = frames;
  lastOffset_ = 0;
}

void EventPlacer::EndBuffer() {
  bufferStart_ += static_cast<int64_t>(bufferFrames_);
}

int64_t EventPlacer::SampleAt(int64_t time) const {
  return anchorSample_ + static_cast<int64_t>(std::llround(
                             (time - anchorTime_) * samplesPerNanosecond_));
}

// A change made at `time` sounds `lead_` samples after the sample playing
// at the time of the current callback.
void EventPlacer::Anchor(int64_t time) {
  anchorTime_ = time;
  int64_t delay = static_cast<int64_t>(
      std::llround((bufferNow_ - time) * samplesPerNanosecond_));
  if (delay < 0) delay = 0;  // A change made after the callback began.
  // At 48000 Hz with a lead of 480, a change made 5 ms before the callback has a delay of 240 and
  // lands 240 samples into the buffer.
  anchorSample_ = bufferStart_ + lead_ - delay;
  if (anchorSample_ < bufferStart_) anchorSample_ = bufferStart_;
  anchored_ = true;
}

std::optional<std::size_t> EventPlacer::Place(int64_t time) {
  if (!anchored_) Anchor(time);
  int64_t sample = SampleAt(time);
  if (sample < bufferStart_ || sample > bufferStart_ + maxLead_) {
    Anchor(time);
    sample = SampleAt(time);
  }
  int64_t offset = sample - bufferStart_;
  // lastOffset_ stays untouched, so the caller can place the same change again in the next buffer.
  if (offset >= static_cast<int64_t>(bufferFrames_)) return std::nullopt;
  if (static_cast<std::size_t>(offset) > lastOffset_) {
    lastOffset_ = static_cast<std::size_t>(offset);
  }
  return lastOffset_;
}

}  // namespace posix
