/*
 * Turns ticks into exact integer times by remembering the tick and time of the last tempo change
 * and multiplying only the ticks since then. The constructor settles the units from the division,
 * Tempo() moves the reference point forward, and At() measures from it, so tempo changes must come
 * in tick order.
 */
#include "midi_timing.h"

#include <limits>

namespace melody {

namespace {

constexpr Time Latest = std::numeric_limits<Time>::max();

// Frames a second as a fraction: 29.97 is 30,000 / 1,001.
bool FrameRate(int code, int64_t* frames, int64_t* seconds) {
  *seconds = 1;
  switch (code) {
    case -24:
      *frames = 24;
      return true;
    case -25:
      *frames = 25;
      return true;
    case -29:
      *frames = 30000;
      *seconds = 1001;
      return true;
    case -30:
      *frames = 30;
      return true;
    default:
      return false;
  }
}

// a + b * c, held at Latest.
Time Ahead(Time a, int64_t b, int64_t c) {
  Time product = 0;
  Time sum = 0;
  if (__builtin_mul_overflow(b, c, &product) ||
      __builtin_add_overflow(a, product, &sum)) {
    return Latest;
  }
  return sum;
}

}  // namespace

MidiTiming::MidiTiming(uint16_t division) {
  if (division & 0x8000) {
    smpte_ = true;
    int64_t frames = 0;
    int64_t seconds = 1;
    if (FrameRate(static_cast<int8_t>(division >> 8), &frames, &seconds)) {
      unitsPerSecond_ = frames * (division & 0xFF);
      unitsPerTick_ = seconds;
    }
  } else {
    unitsPerSecond_ = static_cast<int64_t>(division) * 1000000;
  }
}

void MidiTiming::Tempo(long tick, long microseconds) {
  if (smpte_ || microseconds <= 0) return;
  // The time of the change has to be worked out under the old tempo, before the other fields move.
  // With 480 ticks a quarter note and 250,000 us from tick 0, a change at tick 960 sets
  // changeTime_ to 240,000,000 units, which is 0.5 s.
  changeTime_ = At(tick);
  changeTick_ = tick;
  microseconds_ = microseconds;
}

Time MidiTiming::At(long tick) const {
  if (smpte_) return Ahead(0, tick, unitsPerTick_);
  return Ahead(changeTime_, tick - changeTick_, microseconds_);
}

}  // namespace melody
