#include "render/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(SampleAtMilliseconds, RoundsTheRunningTotalHalfUp) {
  struct Case {
    uint64_t milliseconds;
    uint32_t rate;
    int64_t sample;
  } cases[] = {
      {0, 48000, 0},           {10, 48000, 480},
      {10, 22050, 221},        {20, 22050, 441},
      {30, 22050, 662},        {1, 44100, 44},
      {65535, 44100, 2890094}, {3600000, 48000, 172800000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::SampleAtMilliseconds(c.milliseconds, c.rate), c.sample)
        << c.milliseconds << " ms at " << c.rate;
  }
}

// The first open starts the first pass; each further one ends a pass, and
// says so when that pass took no time.
TEST(VirtualClock, CountsPassesAndTheOnesWithoutTime) {
  render::VirtualClock clock(48000);
  EXPECT_FALSE(clock.ScriptOpened());
  EXPECT_EQ(clock.PassesDone(), 0u);
  EXPECT_EQ(clock.Wait(10), 480);
  EXPECT_FALSE(clock.ScriptOpened());  // a pass of 10 ms
  EXPECT_TRUE(clock.ScriptOpened());   // a pass of nothing
  EXPECT_EQ(clock.Wait(0), 480);
  EXPECT_TRUE(clock.ScriptOpened());  // a wait of 0 ms takes no time
  EXPECT_EQ(clock.Wait(5), 720);
  EXPECT_FALSE(clock.ScriptOpened());
  EXPECT_EQ(clock.PassesDone(), 4u);
  EXPECT_EQ(clock.Milliseconds(), 15u);
}

}  // namespace
