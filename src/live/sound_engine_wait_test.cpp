// The player's thread when the ring is full: it waits for room while the
// output takes changes, up to a tenth of a second; it does not wait for a
// stalled output; either way, when it gives up, the output comes back with
// the newest pitch.
#include "live/player_wait.h"
#include "live/sound_engine.h"
#include "live/time_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int64_t Ms = live::NanosecondsPerMillisecond;
constexpr int64_t Us = Ms / 1000;
constexpr int64_t Lead = 4 * Ms;
constexpr uint16_t Divisor440 = 2711;
constexpr std::size_t MoreThanTheRingHolds = 1100;

// The player's clock: each pause takes 200 us and lets the output run.
struct BenchWait final : live::PlayerWait {
  int64_t Now() override { return now; }
  void Pause() override {
    ++pauses;
    now += 200 * Us;
    if (duringPause) duringPause();
  }
  int64_t now = 1000 * Ms;
  int pauses = 0;
  std::function<void()> duringPause;
};

struct FullRing {
  FullRing() {
    engine.StartStream(Lead);
    Render(480);
  }
  std::vector<float> Render(std::size_t frames) {
    std::vector<float> out(frames);
    engine.Render(wait.now, out.data(), out.size());
    return out;
  }
  // A change a minute ahead: the output takes none of them meanwhile.
  void SetFarAhead(std::size_t index) {
    engine.Set(wait.now + 60000 * Ms + static_cast<int64_t>(index) * Ms,
               Divisor440);
  }
  bool Sounds(const std::vector<float>& samples) const {
    for (float sample : samples) {
      if (std::fabs(sample) > 1e-3f) return true;
    }
    return false;
  }
  BenchWait wait;
  live::SoundEngine engine{nullptr, &wait};
};

TEST(SoundEngineWait, GivesUpAfterATenthOfASecondWhileTheOutputRuns) {
  FullRing ring;
  ring.wait.duringPause = [&] { ring.Render(10); };
  int64_t waited = -1;
  for (std::size_t index = 0; index < MoreThanTheRingHolds; ++index) {
    int64_t before = ring.wait.now;
    ring.SetFarAhead(index);
    if (ring.wait.pauses > 0) {
      waited = ring.wait.now - before;
      break;
    }
  }
  ASSERT_GE(waited, 0) << "the ring never filled";
  EXPECT_GE(waited, 100 * Ms);
  EXPECT_LE(waited, 100 * Ms + 200 * Us);
  ring.wait.duringPause = nullptr;
  EXPECT_TRUE(ring.Sounds(ring.Render(480)))
      << "the output comes back with the newest pitch, not the queue";
}

TEST(SoundEngineWait, DoesNotWaitForAStalledOutput) {
  FullRing ring;
  ring.wait.now += 150 * Ms;  // No callback since.
  int64_t from = ring.wait.now;
  for (std::size_t index = 0; index < MoreThanTheRingHolds; ++index) {
    ring.SetFarAhead(index);
  }
  EXPECT_EQ(ring.wait.pauses, 0);
  EXPECT_EQ(ring.wait.now, from);
  EXPECT_TRUE(ring.Sounds(ring.Render(480)))
      << "the output comes back with the newest pitch, not the queue";
}

}  // namespace
