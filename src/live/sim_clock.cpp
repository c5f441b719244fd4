/*
 * Maps time in nanoseconds to a sample position and back over a list of straight pieces, each
 * holding until the next one begins. Stalls, jumps and rate changes append pieces that start from
 * the position reached so far, so they have to be added in time order.
 */
#include "live/sim_clock.h"

#include <limits>

namespace live::sim {

SimClock::SimClock(double start, double rate) {
  pieces_.push_back({start, 0.0, rate / 1e9});
}

double SimClock::PositionAt(double time) const {
  if (time < pieces_.front().time) return 0.0;
  const Piece* piece = &pieces_.front();
  for (const Piece& next : pieces_) {
    if (next.time > time) break;
    piece = &next;
  }
  return piece->position + (time - piece->time) * piece->rate;
}

double SimClock::TimeOf(double position) const {
  for (std::size_t index = 0; index < pieces_.size(); ++index) {
    const Piece& piece = pieces_[index];
    if (position < piece.position) return piece.time;  // Skipped.
    // A stalled piece takes no sample: with a stall from 10 to 15 ms at position 480, sample 480
    // gets 15 ms from the piece after it.
    if (piece.rate <= 0.0) continue;
    double end = index + 1 < pieces_.size()
                     ? piece.position +
                           (pieces_[index + 1].time - piece.time) * piece.rate
                     : std::numeric_limits<double>::infinity();
    if (position < end)
      return piece.time + (position - piece.position) / piece.rate;
  }
  return pieces_.back().time;
}

bool SimClock::Skipped(double position) const {
  for (std::size_t index = 1; index < pieces_.size(); ++index) {
    const Piece& before = pieces_[index - 1];
    const Piece& piece = pieces_[index];
    double reached = before.position + (piece.time - before.time) * before.rate;
    // Half open: a jump of 100 from position 480 skips 480 to 579, while 580 is played.
    if (position >= reached && position < piece.position) return true;
  }
  return false;
}

void SimClock::Stall(double at, double length) {
  // Read before the zero-rate piece is added, or the clock would stay stopped after the stall.
  double rate = pieces_.back().rate;
  double position = PositionAt(at);
  pieces_.push_back({at, position, 0.0});
  pieces_.push_back({at + length, position, rate});
}

void SimClock::Jump(double at, double frames) {
  pieces_.push_back({at, PositionAt(at) + frames, pieces_.back().rate});
}

void SimClock::ChangeRate(double at, double rate) {
  pieces_.push_back({at, PositionAt(at), rate / 1e9});
}

double Jitter::Next() {
  double value = spread_(random_);
  if (spikeEvery_ > 0 && ++count_ % spikeEvery_ == 0) value += spike_;
  return value;
}

}  // namespace live::sim
