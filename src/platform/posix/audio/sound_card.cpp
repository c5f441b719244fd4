#include "platform/posix/audio/sound_card.h"

#include "platform/posix/audio/change_event.h"
#include "platform/posix/audio/sound_drain.h"
#include "platform/posix/break_signals.h"
#include "platform/posix/clock.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

// The end waits for the last sound only on a stream whose callback ran
// this recently: one that stalled longer (a frozen server) would not sound
// it.
constexpr int64_t RecentCallback = 200 * NanosecondsPerMillisecond;

// An output's thread that may not run before the machine's ordinary work
// wakes as late for a change as the player's does: with every core busy
// it woke up to 38 ms after the change was made, and a sound server's
// change, rewritten on that thread, came up to 12 ms late.  The lead of
// an output that rewrites covers that beside the player's own lateness.
constexpr int64_t OrdinaryRewriteLateness = 40 * NanosecondsPerMillisecond;

}  // namespace

SoundCard::SoundCard() : engine_(&TheChangeEvent()) {}

void SoundCard::Open(SoundOutputList outputs, const char* tried) {
  // Before the output's thread starts, which watches the player's.
  playerLateness_ = player_.Favour();
  engine_.SetPlayerLateness(playerLateness_);
  engine_.SetRewriteLateness(AudioThreadsFavoured() ? 0
                                                    : OrdinaryRewriteLateness);
  output_.Start(&engine_, outputs, tried, &player_);
  // While the output's thread loads its library and reaches the server.
  engine_.PrepareSynth();
  output_.AwaitFirstAttempt(BreakArrived);
}

void SoundCard::Set(uint16_t divisor) {
  pendingDivisor_ = divisor;
  pending_ = true;
}

// Player's thread: the newest pitch sounds from `time`.
void SoundCard::HandOverPitch(int64_t time) {
  if (silencedAhead_) pending_ = true;
  silencedAhead_ = false;
  if (!pending_) return;
  pending_ = false;
  engine_.Set(time, pendingDivisor_);
}

int64_t SoundCard::TimeMoves(int64_t time) {
  if (!scriptBegun_) {
    scriptBegun_ = true;
    time = engine_.BeginScript(time);
  }
  HandOverPitch(time);
  return time;
}

int64_t SoundCard::Lag() const {
  int64_t lag = output_.Lag();
  return lag >= 0 ? lag + playerLateness_ : 0;
}

// A change that comes after its moment falls on the first sample the
// output can still give: the next buffer, or the first one a rewrite
// reaches.
void SoundCard::SilenceFrom(int64_t time) {
  engine_.SilenceFrom(time);
  silencedAhead_ = true;
}

void SoundCard::CaughtUp() {
  player_.Sleeps();
  if (caughtUpTold_ || !scriptBegun_) return;
  caughtUpTold_ = true;
  engine_.CaughtUp();
}

void SoundCard::CloseBeforeExit() {
  HandOverPitch(CurrentChainStart());
  bool orderly =
      engine_.Latest() == 0 && engine_.Streaming() &&
      engine_.LastCallback() != 0 &&
      MonotonicNanoseconds() - engine_.LastCallback() < RecentCallback;
  if (orderly) DrainSound(engine_, output_);
}

SoundCard& TheSoundCard() {
  static SoundCard* card = new SoundCard();
  return *card;
}

}  // namespace posix
