#include "platform/windows/audio/queue_depth.h"

#include <gtest/gtest.h>

namespace {

using windows::QueueDepth;

QueueDepth Steady(int64_t padding) {
  QueueDepth depth;
  depth.Reset(30);
  for (std::size_t wake = 0; wake < QueueDepth::Kept; ++wake) {
    depth.Note(padding);
  }
  return depth;
}

// A late wake reads a shallow queue, a late hand-over to the sound server
// a deep one: neither moves the lag.
TEST(QueueDepthTest, ALoneReadEitherWayLeavesTheDepth) {
  for (int64_t odd : {0, 4, 30, 60}) {
    QueueDepth depth = Steady(20);
    depth.Note(odd);
    depth.Note(20);
    EXPECT_EQ(depth.Usual(), 20) << odd;
  }
}

TEST(QueueDepthTest, ADeviceThatKeepsLessIsFollowedWithinHalfTheReads) {
  QueueDepth depth;
  depth.Reset(30);
  for (std::size_t wake = 0; wake < QueueDepth::Kept / 2; ++wake) {
    depth.Note(10);
  }
  EXPECT_EQ(depth.Usual(), 30);
  depth.Note(10);
  EXPECT_EQ(depth.Usual(), 10);
}

TEST(QueueDepthTest, ANewStreamForgetsTheOldOne) {
  QueueDepth depth = Steady(50);
  depth.Reset(20);
  EXPECT_EQ(depth.Usual(), 20);
}

}  // namespace
