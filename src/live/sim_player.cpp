/*
 * Plays a script into the engine: Begin turns the line lengths into moments, and Wake sets the
 * lines that have come due, then picks its next wake up to the given lateness after the next
 * moment.
 */
#include "live/sim_player.h"

#include <utility>

#include "live/time_units.h"

namespace live::sim {

SimPlayer::SimPlayer(SoundEngine* engine, std::vector<Line> script,
                     int64_t lateness, uint32_t seed)
    : engine_(engine),
      script_(std::move(script)),
      lateness_(seed, static_cast<double>(lateness)) {}

void SimPlayer::Begin(int64_t time) {
  int64_t moment = engine_->BeginScript(time);
  moments_.clear();
  for (const Line& line : script_) {
    moments_.push_back(moment);
    moment += line.length;
  }
  // One moment more than there are lines: the script's end, where Wake sets divisor 0.
  moments_.push_back(moment);
  next_ = 0;
  Wake(time);
}

void SimPlayer::Wake(int64_t now) {
  while (next_ <= script_.size() && moments_[next_] <= now) {
    uint16_t divisor = next_ < script_.size() ? script_[next_].divisor : 0;
    // Passes the line's own moment, not now, so a late wake shifts no line.
    engine_->Set(moments_[next_], divisor);
    ++next_;
  }
  engine_->CaughtUp();
  wake_ = next_ <= script_.size()
              ? moments_[next_] + static_cast<int64_t>(lateness_.Next())
              : Never;
}

void SimPlayer::StopFrom(int64_t from) {
  engine_->SilenceFrom(from);
  // One past the end's entry, so a later Wake sets nothing more.
  next_ = script_.size() + 1;
  wake_ = Never;
}

std::vector<Line> Alternating(std::size_t count,
                              const std::vector<int>& lengths) {
  static const uint16_t Pitches[] = {2711, 1355, 4560, 1809};
  std::vector<Line> script;
  for (std::size_t index = 0; index < count; ++index) {
    uint16_t divisor = index % 2 == 0 ? Pitches[index / 2 % 4] : 0;
    script.push_back(
        {lengths[index % lengths.size()] * NanosecondsPerMillisecond, divisor});
  }
  return script;
}

}  // namespace live::sim
