#include "platform/posix/break_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/another_process.h"

namespace {

std::vector<int> acted;

void Record(int number) { acted.push_back(number); }

// Every signal the player documents as a break ends the waits that read
// the list (the first output, the last sound), and is acted on at a
// service point; the break key is no system break.  Signals that end
// nothing by default are none.
void CheckEveryBreak() {
  const struct {
    int number;
    bool system;
    bool breaks;
  } cases[] = {
      {SIGTERM, true, true},   {SIGHUP, true, true},
      {SIGQUIT, true, true},   {SIGPIPE, true, true},
      {SIGUSR1, true, true},   {SIGUSR2, true, true},
      {SIGALRM, true, true},   {SIGXCPU, true, true},
      {SIGXFSZ, true, true},   {SIGVTALRM, true, true},
      {SIGPROF, true, true},   {SIGIO, true, true},
      {SIGPWR, true, true},    {SIGRTMIN, true, true},
      {SIGRTMAX, true, true},  {SIGINT, false, true},
      {SIGCHLD, false, false}, {SIGWINCH, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.number));
    acted.clear();
    posix::CatchSystemBreaks(Record);
    posix::CatchSignal(SIGINT, Record);
    EXPECT_FALSE(posix::BreakArrived());
    posix::SendFromAnotherProcess(c.number);
    EXPECT_EQ(posix::SystemBreakArrived(), c.system);
    EXPECT_EQ(posix::BreakArrived(), c.breaks);
    posix::ServiceSignals();
    EXPECT_EQ(acted.size(), c.breaks ? 1u : 0u);
    EXPECT_FALSE(posix::BreakArrived());
    posix::ReleaseSystemBreaks();
    posix::ReleaseSignal(SIGINT);
  }
  _exit(testing::Test::HasFailure() ? 1 : 0);
}

// In a process of its own: the signals it catches stay caught, or blocked,
// for the tests after it.
TEST(BreakSignalsTest, EveryDocumentedBreakIsInTheList) {
  EXPECT_EXIT(CheckEveryBreak(), testing::ExitedWithCode(0), "");
}

}  // namespace
