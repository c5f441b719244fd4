// The device clock against a fake device whose crystal is off the system's
// clock and whose callbacks come with scheduling jitter.
#include "live/device_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double Rate = 48000.0;
constexpr double Second = 1e9;

struct Device {
  double ppm;       // How far the card's crystal is off.
  int64_t frames;   // Per callback.
  double jitterMs;  // Callbacks come up to this much late.
};

class DeviceClockTest : public ::testing::TestWithParam<Device> {};

// The device takes samples at Rate * (1 + ppm / 1e6) of monotonic time.  Runs
// a minute of callbacks and checks, after the first two seconds, that the
// estimated rate matches the device's (a tone of 100 ms lasts 100 ms on the
// card to a tenth of a millisecond, and after half a minute to 20 us), that
// the mapping of time to position is within 1 ms of the device, and that it
// never jumps: from one callback to the next it moves by a quarter of a
// millisecond at most, with 5 ms of jitter.
TEST_P(DeviceClockTest, FollowsTheDevice) {
  const Device device = GetParam();
  const double trueRate = Rate * (1.0 + device.ppm * 1e-6);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> late(0.0, device.jitterMs * 1e6);
  live::DeviceClock clock(Rate);
  const double start = 1000 * Second;
  int64_t end = 0;
  double previousMapping = 0.0;
  for (int callback = 0;; ++callback) {
    end += device.frames;
    // The device asks for the samples up to `end` once it has played the
    // ones before them.
    double due = start + static_cast<double>(end) / trueRate * Second;
    if (due > start + 60 * Second) break;
    clock.Update(static_cast<int64_t>(due + late(random)), end);
    ASSERT_TRUE(clock.Started());
    double elapsed = (due - start) / Second;
    // From 0.3 s on, through the update that takes the measured rate and
    // the phase of the callbacks' fitted line (at 0.6 s), the mapping stays
    // within 10 ms of the device, however far off its rate.
    double now = clock.TimeOf(static_cast<double>(end)) - due;
    if (elapsed > 0.3) {
      ASSERT_NEAR(now, 0.0, 10e6) << "at " << elapsed;
    }
    if (elapsed < 2.0) continue;
    EXPECT_NEAR(clock.Rate() / trueRate, 1.0, elapsed < 30.0 ? 1e-3 : 2e-4)
        << "at " << elapsed;
    // The time the device asks for the next buffer's end, against the truth
    // plus the mean lateness.
    double probe = static_cast<double>(end + device.frames);
    double truth =
        start + probe / trueRate * Second + device.jitterMs * 1e6 / 2.0;
    double mapping = clock.TimeOf(probe) - truth;
    EXPECT_NEAR(mapping, 0.0, 1e6) << "at " << elapsed;
    if (previousMapping != 0.0) {
      EXPECT_NEAR(mapping, previousMapping, 0.25e6) << "at " << elapsed;
    }
    previousMapping = mapping;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DeviceClockTest,
    ::testing::Values(Device{0.0, 240, 0.0}, Device{1000.0, 240, 1.0},
                      Device{-1000.0, 240, 1.0}, Device{100.0, 1920, 3.0},
                      Device{25000.0, 1920, 1.0}, Device{-25000.0, 1920, 1.0},
                      Device{-1000.0, 1024, 5.0}));

// A device on the system's own clock, with callbacks up to 2 ms late: from
// the second second on the mapping stays within half a millisecond of the
// callbacks' mean lateness, whether the first callbacks came late or early:
// no standing error that the loop wears off only slowly, a drift of the
// sound against the script meanwhile.  In either bandwidth.
class SteadyClockTest : public ::testing::TestWithParam<bool> {};

TEST_P(SteadyClockTest, DoesNotDrift) {
  const bool calm = GetParam();
  const double meanLateness = 1e6;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> late(0.0, 2 * meanLateness);
    live::DeviceClock clock(Rate);
    clock.Reset(calm);
    const double start = 1000 * Second;
    int64_t end = 0;
    for (;;) {
      end += 480;
      double due = start + static_cast<double>(end) / Rate * Second;
      if (due > start + 60 * Second) break;
      clock.Update(static_cast<int64_t>(due + late(random)), end);
      if (due < start + 2 * Second) continue;
      double probe = static_cast<double>(end);
      double mapping = clock.TimeOf(probe) - (start + probe / Rate * Second);
      ASSERT_NEAR(mapping, meanLateness, 0.5e6)
          << "seed " << seed << " at " << (due - start) / Second << " s";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bandwidths, SteadyClockTest,
                         ::testing::Values(false, true));

// A server's stream (calm) follows its card's rate too, slowly: with a
// card 300 ppm off and callbacks up to 5 ms late, the mapping moves by less
// than a millisecond over the second half of a minute (the phase alone
// would drift by 9 ms).
TEST(DeviceClock, CalmClockFollowsACardOffTheSystemsClock) {
  const double trueRate = Rate * (1.0 + 300e-6);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> late(0.0, 5e6);
  live::DeviceClock clock(Rate);
  clock.Reset(true);
  const double start = 1000 * Second;
  double settled = 0.0;
  for (int64_t end = 480;; end += 480) {
    double due = start + static_cast<double>(end) / trueRate * Second;
    if (due > start + 60 * Second) break;
    clock.Update(static_cast<int64_t>(due + late(random)), end);
    if (due < start + 30 * Second) continue;
    double mapping = clock.TimeOf(static_cast<double>(end)) - due;
    if (settled == 0.0) settled = mapping;
    ASSERT_NEAR(mapping, settled, 1e6)
        << "at " << (due - start) / Second << " s";
  }
}

// After the device stalls for seconds the clock takes up the new phase at
// once and keeps its rate.
TEST(DeviceClock, TakesUpThePhaseAfterAStall) {
  live::DeviceClock clock(Rate);
  const double trueRate = Rate * 1.001;
  int64_t end = 0;
  double t = 0.0;
  for (int callback = 0; callback < 2000; ++callback) {
    end += 480;
    t = 1e12 + static_cast<double>(end) / trueRate * Second;
    clock.Update(static_cast<int64_t>(t), end);
  }
  double stalledUntil = t + 3 * Second;
  clock.Update(static_cast<int64_t>(stalledUntil), end + 480);
  EXPECT_NEAR(clock.TimeOf(static_cast<double>(end + 480)), stalledUntil, 1e3);
  EXPECT_NEAR(clock.Rate() / trueRate, 1.0, 100e-6);
}

}  // namespace

// A card 2.5 % fast whose callback is held up now and then by a busy
// machine (20 ms late, then on time again), from the third second on, while
// the loop is still wide.  A change is placed by the mapping of its moment,
// so a line's length is off by however far the mapping moved meanwhile: over
// any three callbacks (120 ms, more than a line of 100 ms) it may move by
// half a millisecond at most.
TEST(DeviceClock, AHeldUpCallbackChangesNoLineByAMillisecond) {
  const double trueRate = Rate * 1.025;
  live::DeviceClock clock(Rate);
  const double start = 1000 * Second;
  const int64_t frames = 1920;
  int64_t end = 0;
  double moves[3] = {0.0, 0.0, 0.0};
  for (int callback = 0;; ++callback) {
    end += frames;
    double due = start + static_cast<double>(end) / trueRate * Second;
    if (due > start + 10 * Second) break;
    bool heldUp = callback % 40 == 0 && due > start + 2.5 * Second;
    // Where the mapping put a moment one buffer ahead, before and after.
    double ahead = static_cast<double>(end + frames);
    double before = clock.TimeOf(ahead);
    clock.Update(static_cast<int64_t>(due + (heldUp ? 20e6 : 0.0)), end);
    moves[callback % 3] = clock.TimeOf(ahead) - before;
    if (due < start + 3 * Second) continue;
    double moved = (moves[0] + moves[1] + moves[2]) / 1e6;
    EXPECT_NEAR(moved, 0.0, 0.5) << "callback " << callback;
  }
}
