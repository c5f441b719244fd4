#include "platform/posix/event_placer.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t Ms = 1000000;

// A change made after the callback began (the player's thread runs beside
// the callback) counts as made at the callback's start.
TEST(EventPlacer, ChangeMadeDuringTheCallbackGetsTheFullLead) {
  posix::EventPlacer placer(48000.0, 480, 48000);
  placer.BeginBuffer(10 * Ms, 960);
  EXPECT_EQ(placer.Place(11 * Ms), std::optional<std::size_t>(480));
}

// Offsets never go back within a buffer, even for a change whose time lies
// before the previous one.
TEST(EventPlacer, OffsetsNeverGoBack) {
  posix::EventPlacer placer(48000.0, 48, 48000);
  placer.BeginBuffer(100 * Ms, 480);
  std::optional<std::size_t> first = placer.Place(100 * Ms + Ms);
  std::optional<std::size_t> earlier = placer.Place(100 * Ms);
  ASSERT_TRUE(first && earlier);
  EXPECT_GE(*earlier, *first);
}

}  // namespace
