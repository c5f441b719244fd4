#include "live/event_placer.h"
#include "live/time_units.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t Ms = live::NanosecondsPerMillisecond;

// A change falls on the sample the device asks for one lead after it.
TEST(EventPlacer, ChangeFallsOneLeadAhead) {
  live::EventPlacer placer(48000.0, 10 * Ms);
  placer.BeginBuffer(100 * Ms, 960);  // Asks up to sample 960 at 100 ms.
  placer.EndBuffer();
  placer.BeginBuffer(120 * Ms, 960);
  EXPECT_EQ(placer.Place(102 * Ms), std::optional<std::size_t>(96 + 480));
  EXPECT_EQ(placer.Place(130 * Ms), std::nullopt) << "a later buffer's";
}

// A change that comes too late for its sample is played at once, and
// offsets never go back within a buffer, even for a change whose time lies
// before the previous one.
TEST(EventPlacer, LateChangesPlayAtOnceAndOffsetsNeverGoBack) {
  live::EventPlacer placer(48000.0, 1 * Ms);
  placer.BeginBuffer(100 * Ms, 480);
  placer.EndBuffer();
  placer.BeginBuffer(110 * Ms, 480);
  EXPECT_EQ(placer.Place(50 * Ms), std::optional<std::size_t>(0));
  std::optional<std::size_t> first = placer.Place(104 * Ms);
  std::optional<std::size_t> earlier = placer.Place(103 * Ms);
  ASSERT_TRUE(first && earlier);
  EXPECT_GT(*first, 0u);
  EXPECT_GE(*earlier, *first);
}

// A stream whose first buffer was placed by the player's own time: the next
// callbacks come later than that placement said (the server's delay), and
// the clock's phase moves with them, yet a change keeps the sample it had.
TEST(EventPlacer, KeptPlacementSurvivesTheClocksMove) {
  for (int64_t delay : {int64_t{0}, 5 * Ms, 30 * Ms}) {
    live::EventPlacer placer(48000.0, 15 * Ms);
    placer.Restart(15 * Ms, true);
    placer.BeginBuffer(100 * Ms, 7200);  // 150 ms, the first change at 0.
    EXPECT_EQ(placer.Place(-65 * Ms), std::optional<std::size_t>(0));
    placer.EndBuffer();
    placer.KeepPlacement();
    placer.BeginBuffer(140 * Ms + delay, 1920);
    // 200 ms after the first change: sample 9600, the second buffer's 2400.
    EXPECT_EQ(placer.Place(135 * Ms), std::nullopt) << delay;
    placer.EndBuffer();
    placer.BeginBuffer(180 * Ms + delay, 1920);
    // A calm clock's phase moves by at most 0.4 % of an update's span at a
    // time: the change stays within a sixth of a millisecond.
    std::optional<std::size_t> offset = placer.Place(135 * Ms);
    ASSERT_TRUE(offset) << delay;
    EXPECT_NEAR(static_cast<double>(*offset), 480.0, 8.0) << delay;
  }
}

// The server moves the stream to a sink whose requests come later, or
// earlier, from then on.  Later, or a little earlier: a change keeps the
// sample it had before the move, so the line across keeps its length.  Far
// earlier: the lead comes down by 5 ms only (a rewrite must still reach the
// change), and the change falls that much less later: in the next buffer.
TEST(EventPlacer, MoveOfTheDevicesPace) {
  struct Case {
    int64_t shift;
    std::optional<std::size_t> here, next;  // Offsets after the move.
  };
  for (const Case& c :
       {Case{25 * Ms, 960, std::nullopt}, Case{-2 * Ms, 960, std::nullopt},
        Case{-25 * Ms, std::nullopt, 0}}) {
    live::EventPlacer placer(48000.0, 15 * Ms);
    placer.Restart(15 * Ms, true);
    int64_t now = 100 * Ms;
    for (int index = 0; index < 40; ++index, now += 40 * Ms) {
      placer.BeginBuffer(now, 1920);
      placer.EndBuffer();
    }
    placer.DeviceMoved();
    // Before the move, a change 35 ms before the next callback fell 20 ms
    // into that callback's buffer.
    int64_t change = now - 35 * Ms;
    placer.BeginBuffer(now + c.shift, 1920);
    EXPECT_EQ(placer.Place(change), c.here) << c.shift;
    placer.EndBuffer();
    if (c.here) continue;
    placer.BeginBuffer(now + c.shift + 40 * Ms, 1920);
    EXPECT_EQ(placer.Place(change), c.next) << c.shift;
  }
}

}  // namespace
