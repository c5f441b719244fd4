#include "live/event_placer.h"

#include <algorithm>
#include <cmath>

#include "live/time_units.h"

namespace live {

namespace {

// A move of the device's pace that makes the changes placed so far sound
// earlier takes the lead down with it by at most this much: the changes
// after it then keep their distance from those before, and still fall far
// enough from the sound for a rewrite to reach them.  The line across a
// greater move is longer by the rest.
constexpr int64_t MostEarlierMove = 5 * NanosecondsPerMillisecond;

}  // namespace

EventPlacer::EventPlacer(double sampleRate, int64_t lead)
    : clock_(sampleRate), lead_(lead) {}

void EventPlacer::Restart(int64_t lead, bool calm) {
  clock_.Reset(calm);
  lead_ = lead;
  // The window and its last offset are set by each buffer or rewrite.
  bufferStart_ = 0;
  keepPlacement_ = false;
}

void EventPlacer::BeginBuffer(int64_t now, std::size_t frames, bool follow) {
  if (follow) Follow(now, bufferStart_ + static_cast<int64_t>(frames));
  bufferFrames_ = frames;
  windowStart_ = bufferStart_;
  windowFrames_ = frames;
  lastOffset_ = 0;
}

void EventPlacer::Follow(int64_t now, int64_t end) {
  double before = clock_.TimeOf(static_cast<double>(end));
  clock_.Update(now, end);
  if (keepPlacement_) {
    keepPlacement_ = false;
    int64_t move =
        std::llround(clock_.TimeOf(static_cast<double>(end)) - before);
    lead_ += keepUnbounded_ ? move : std::max(move, -MostEarlierMove);
  }
}

void EventPlacer::BeginRewrite(int64_t start, std::size_t frames) {
  windowStart_ = start;
  windowFrames_ = frames;
  lastOffset_ = 0;
}

void EventPlacer::EndBuffer() {
  bufferStart_ += static_cast<int64_t>(bufferFrames_);
}

int64_t EventPlacer::SampleOf(int64_t time) const {
  return std::llround(clock_.PositionAt(static_cast<double>(time) +
                                        static_cast<double>(lead_)));
}

std::optional<std::size_t> EventPlacer::Place(int64_t time) {
  int64_t offset = SampleOf(time) - windowStart_;
  if (offset >= static_cast<int64_t>(windowFrames_)) return std::nullopt;
  if (offset > static_cast<int64_t>(lastOffset_)) {
    lastOffset_ = static_cast<std::size_t>(offset);
  }
  return lastOffset_;
}

}  // namespace live
