#include "platform/posix/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/another_process.h"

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

void SentByAnotherProcess() { posix::SendFromAnotherProcess(SIGPIPE); }

void OwnWriteToAClosedPipe() {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  char byte = 0;
  EXPECT_EQ(write(ends[1], &byte, 1), -1);
  close(ends[1]);
}

// SIGPIPE sent by another process is a break, seen at the first ask; the
// one the kernel sends for the process's own write is only a failed write.
TEST(SignalsTest, PipeSignalCountsWhenAnotherProcessSendsIt) {
  const struct {
    const char* what;
    void (*send)();
    bool counts;
  } cases[] = {
      {"sent by another process", SentByAnotherProcess, true},
      {"own write to a closed pipe", OwnWriteToAClosedPipe, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    acted.clear();
    posix::CatchSignal(SIGPIPE, Record);
    c.send();
    EXPECT_EQ(posix::SignalArrived(SIGPIPE), c.counts);
    posix::ServiceSignals();
    EXPECT_EQ(acted, c.counts ? std::vector<int>{SIGPIPE} : std::vector<int>{});
    EXPECT_FALSE(posix::SignalArrived(SIGPIPE));
    posix::ReleaseSignal(SIGPIPE);
  }
}

}  // namespace
