/*
 * Checks ChainStart on both sides of its lateness limit, then feeds each result back as the next
 * deadline through a long run of late wake-ups, expecting an exact sum.
 */
#include "platform/posix/wait_chain.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t Ms = posix::NanosecondsPerMillisecond;

struct Case {
  const char* name;
  bool hasPrevious;
  int64_t previousDeadline;
  int64_t now;
  int64_t expected;
};

TEST(ChainStart, ChainsFromThePreviousDeadlineUnlessFarBehind) {
  const int64_t deadline = 5000 * Ms;
  const int64_t limit = posix::ChainRestartLateness;
  // A lateness equal to the limit still chains, since the comparison is strict; one nanosecond
  // more restarts at now.
  const Case table[] = {
      {"first wait", false, 0, 7 * Ms, 7 * Ms},
      {"first wait ignores a stale deadline", false, deadline, deadline,
       deadline},
      {"woken on time", true, deadline, deadline, deadline},
      {"woken a little late", true, deadline, deadline + 3 * Ms, deadline},
      {"late by exactly the limit", true, deadline, deadline + limit, deadline},
      {"late beyond the limit", true, deadline, deadline + limit + 1,
       deadline + limit + 1},
      {"stopped for an hour", true, deadline, deadline + 3600000 * Ms,
       deadline + 3600000 * Ms},
  };
  for (const Case& entry : table) {
    EXPECT_EQ(
        posix::ChainStart(entry.hasPrevious, entry.previousDeadline, entry.now),
        entry.expected)
        << entry.name;
  }
}

// Over many waits the deadlines add up exactly, however late each wake-up.
TEST(ChainStart, DoesNotDriftOverManyWaits) {
  int64_t deadline = 0;
  bool hasPrevious = false;
  const int64_t start = 1000 * Ms;
  for (int wait = 0; wait < 100000; ++wait) {
    // From the second wait on, the lateness cycles through 0 to 6 ms, well under the 200 ms limit,
    // so the chain never restarts.
    int64_t now = hasPrevious ? deadline + (wait % 7) * Ms : start;
    deadline = posix::ChainStart(hasPrevious, deadline, now) + 50 * Ms;
    hasPrevious = true;
  }
  // 1000 ms plus 100000 waits of 50 ms gives 5001000 ms; any lateness carried over would break the
  // equality.
  EXPECT_EQ(deadline, start + 100000 * 50 * Ms);
}

}  // namespace
