// The player's thread as the engine's test bench runs it: each line's
// change made as the thread wakes for its moment, a little late, the way
// the sound card hands the lines over (the first line through
// BeginScript, CaughtUp before each sleep).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "live/sim_clock.h"
#include "live/sound_engine.h"

namespace live::sim {

struct Line {
  int64_t length;    // ns
  uint16_t divisor;  // 0: silence
};

class SimPlayer {
 public:
  // Wakes up to `lateness` ns after each moment.
  SimPlayer(SoundEngine* engine, std::vector<Line> script, int64_t lateness,
            uint32_t seed);

  // The script's first line at `time` (the engine may move it earlier).
  void Begin(int64_t time);
  // When the thread wakes next; never once the script has ended.
  int64_t NextWake() const { return wake_; }
  // Makes the changes due by `now`, then sleeps until the next.
  void Wake(int64_t now);
  // A stop request seen now: the thread silences the sound from `from`
  // (a line boundary the sound has yet to reach) and makes no change more.
  void StopFrom(int64_t from);

  // Where each line starts in the player's time, and the script's end,
  // where the orderly stop silences it.
  int64_t Moment(std::size_t line) const { return moments_[line]; }
  int64_t End() const { return moments_.back(); }
  std::size_t Lines() const { return script_.size(); }
  const Line& At(std::size_t line) const { return script_[line]; }

 private:
  static constexpr int64_t Never = std::numeric_limits<int64_t>::max();

  SoundEngine* engine_;
  std::vector<Line> script_;
  std::vector<int64_t> moments_;
  Jitter lateness_;
  std::size_t next_ = 0;  // The next change to make (Lines(): the stop).
  int64_t wake_ = Never;
};

// Lines of tone and silence by turns, `count` of them, of lengths taken
// in turn from `lengths` (ms), at pitches taken in turn from a few.
std::vector<Line> Alternating(std::size_t count,
                              const std::vector<int>& lengths);

}  // namespace live::sim
