/*
 * Sends real signals to the test process itself. A caught signal is blocked, so raise leaves it
 * pending until ServiceSignals runs Record, which logs it in the shared list that the tests clear
 * before use.
 */
#include "platform/posix/signals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> acted;

void Record(int number) { acted.push_back(number); }

TEST(SignalsTest, BreakKeyIsActedOnFirstThenInTheOrderCaught) {
  acted.clear();
  // The catch order differs from the raise order below, so the expected list can come only from
  // the catch order with SIGINT moved to the front.
  posix::CatchSignal(SIGUSR2, Record);
  posix::CatchSignal(SIGUSR1, Record);
  posix::CatchSignal(SIGINT, Record);
  raise(SIGUSR1);  // blocked: waits for the service point
  raise(SIGINT);
  raise(SIGUSR2);
  EXPECT_TRUE(acted.empty());
  posix::ServiceSignals();
  EXPECT_EQ(acted, (std::vector<int>{SIGINT, SIGUSR2, SIGUSR1}));
  for (int number : {SIGINT, SIGUSR1, SIGUSR2}) posix::ReleaseSignal(number);
}

TEST(SignalsTest, SignalAfterTheReleaseIsStillSeenAsArrived) {
  acted.clear();
  posix::CatchSignal(SIGUSR1, Record);
  EXPECT_FALSE(posix::SignalArrived(SIGUSR1));
  posix::ReleaseSignal(SIGUSR1);
  raise(SIGUSR1);  // still blocked: it would end the process
  EXPECT_TRUE(posix::SignalArrived(SIGUSR1));
  // Puts the flag-setting handler back before ServiceSignals unblocks the pending signal.
  posix::CatchSignal(SIGUSR1, Record);
  posix::ServiceSignals();  // takes it, so the test process lives on
  EXPECT_EQ(acted, (std::vector<int>{SIGUSR1}));
  EXPECT_FALSE(posix::SignalArrived(SIGUSR1));
  posix::ReleaseSignal(SIGUSR1);
}

TEST(SignalsTest, SignalIgnoredAtStartStaysIgnored) {
  // Set before CatchSignal, which looks at the current action and then leaves SIGPROF uncaught and
  // unblocked.
  signal(SIGPROF, SIG_IGN);
  EXPECT_TRUE(posix::IgnoredAtStart(SIGPROF));
  acted.clear();
  posix::CatchSignal(SIGPROF, Record);
  raise(SIGPROF);
  posix::ServiceSignals();
  EXPECT_TRUE(acted.empty());
  EXPECT_FALSE(posix::SignalArrived(SIGPROF));
  signal(SIGPROF, SIG_DFL);
}

}  // namespace
