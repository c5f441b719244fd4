/*
 * Catches, releases and looks for the break signals through one walk, ForEachSystemBreak, so the
 * three cannot disagree on the list. Sets turns the same walk into two masks, built once, which
 * the arrival checks pass to AnySignalArrived.
 */
#include "platform/posix/break_signals.h"

#include <signal.h>

namespace posix {

namespace {

constexpr int SystemBreakSignals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE,   SIGUSR1, SIGUSR2,
    SIGALRM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The real-time signals end a process by default too; SIGRTMIN is known
// only at run time.
template <typename Visit>
void ForEachSystemBreak(Visit visit) {
  for (int number : SystemBreakSignals) visit(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) visit(number);
}

struct BreakSets {
  sigset_t System;
  sigset_t Any;  // With the break key.
};

const BreakSets& Sets() {
  static const BreakSets sets = [] {
    BreakSets made;
    sigemptyset(&made.System);
    ForEachSystemBreak([&](int number) { sigaddset(&made.System, number); });
    // Copied once System is full: SIGTERM then shows in both checks, SIGINT in BreakArrived alone.
    made.Any = made.System;
    sigaddset(&made.Any, SIGINT);
    return made;
  }();
  return sets;
}

}  // namespace

void CatchSystemBreaks(SignalAction action) {
  ForEachSystemBreak([&](int number) { CatchSignal(number, action); });
}

// SIGINT is not in the walk, so whoever caught the break key must release it separately.
void ReleaseSystemBreaks() {
  ForEachSystemBreak([](int number) { ReleaseSignal(number); });
}

bool SystemBreakArrived() { return AnySignalArrived(Sets().System); }

bool BreakArrived() { return AnySignalArrived(Sets().Any); }

}  // namespace posix
