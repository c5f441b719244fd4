/*
 * Turns ticks into seconds at one fixed rate for SMPTE, or along a list of tempo changes. The
 * constructor picks the mode, and AddTempo collects changes in reading order. The first call of
 * Seconds without SMPTE sorts them and sums the time up to each, so later calls need one search.
 * The division must be valid by then, since Seconds divides by it.
 */
#include "midi_timing.h"

#include <algorithm>

namespace melody {

namespace {

// A quarter note lasts this long until the first tempo change: 120 beats a
// minute.
constexpr long DefaultMicrosecondsPerQuarter = 500000;

double FramesPerSecond(int code) {
  switch (code) {
    case -24:
      return 24.0;
    case -25:
      return 25.0;
    case -29:
      return 30000.0 / 1001.0;
    case -30:
      return 30.0;
    default:
      return 0.0;
  }
}

}  // namespace

MidiTiming::MidiTiming(uint16_t division) {
  if (division & 0x8000) {
    // For 0xE728 the high byte 0xE7 is -25 as a signed byte and the low byte is 40, giving 25 * 40
    // = 1000 ticks a second.
    int code = static_cast<int8_t>(division >> 8);
    ticksPerSecondSmpte_ = FramesPerSecond(code) * (division & 0xFF);
  } else {
    ticksPerQuarter_ = division;
  }
}

void MidiTiming::AddTempo(long tick, long microseconds) {
  if (microseconds > 0) changes_.push_back({tick, microseconds});
}

void MidiTiming::Prepare() {
  // Of changes at the same tick the last one read counts.
  std::stable_sort(
      changes_.begin(), changes_.end(),
      [](const Change& a, const Change& b) { return a.tick < b.tick; });
  // Stands ahead of a change at tick 0, which therefore still wins, and gives ticks from 0 on an
  // entry to count from.
  changes_.insert(changes_.begin(), {0, DefaultMicrosecondsPerQuarter});
  secondsAt_.assign(changes_.size(), 0.0);
  for (std::size_t i = 1; i < changes_.size(); ++i) {
    long ticks = changes_[i].tick - changes_[i - 1].tick;
    secondsAt_[i] = secondsAt_[i - 1] + ticks * 1e-6 *
                                            changes_[i - 1].microseconds /
                                            ticksPerQuarter_;
  }
  prepared_ = true;
}

double MidiTiming::Seconds(long tick) {
  if (Smpte()) return tick / ticksPerSecondSmpte_;
  if (!prepared_) Prepare();
  // Finds the first change after `tick`; the one before it is in force.
  auto after = std::upper_bound(
      changes_.begin(), changes_.end(), tick,
      [](long t, const Change& change) { return t < change.tick; });
  std::size_t i = static_cast<std::size_t>(after - changes_.begin()) - 1;
  return secondsAt_[i] + (tick - changes_[i].tick) * 1e-6 *
                             changes_[i].microseconds / ticksPerQuarter_;
}

}  // namespace melody
