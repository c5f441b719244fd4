#include "platform/posix/signals.h"

#include <pthread.h>
#include <stddef.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace posix {

namespace {

struct CaughtSignal {
  SignalAction Action;
  bool Caught;
  bool Released;  // caught once, and now back to its old action but blocked
  struct sigaction Previous;
};

CaughtSignal caughtSignals[NSIG];
volatile sig_atomic_t signalled[NSIG];
// Set with any flag, and cleared once every flag is: a service point where
// nothing came looks at no flag.
volatile sig_atomic_t anySignalled = 0;

// The numbers in the order ServiceSignals acts on them.
int serviceOrder[NSIG];
size_t serviceCount = 0;

struct FaultSignal {
  void (*Emergency)();
  bool Caught;
  struct sigaction Previous;
};

FaultSignal faultSignals[NSIG];

sigset_t sleepMask;
// The caught signals that run a handler when let in (SIGPIPE is taken).
sigset_t letIn;
bool anyCaught = false;

bool Valid(int number) { return number > 0 && number < NSIG; }

// The kernel sends SIGPIPE for a write to a closed pipe as if the writer
// had sent it itself: from the process's own id.
bool FromOwnWrite(int number, const siginfo_t* info) {
  return number == SIGPIPE && info != nullptr && info->si_code == SI_USER &&
         info->si_pid == getpid();
}

extern "C" void SetSignalFlag(int number, siginfo_t* info, void*) {
  if (Valid(number) && !FromOwnWrite(number, info)) {
    signalled[number] = 1;
    anySignalled = 1;
  }
}

extern "C" void OnFaultSignal(int number, siginfo_t* info, void*) {
  FaultSignal& slot = faultSignals[number];
  if (slot.Emergency != nullptr) slot.Emergency();
  sigaction(number, &slot.Previous, nullptr);
  // Blocked while this handler runs: raised now, it comes on return with
  // the old action.  A fault of the kernel's comes again by itself.
  if (info == nullptr || info->si_code <= 0) raise(number);
}

void UpdateSleepMask() {
  pthread_sigmask(SIG_SETMASK, nullptr, &sleepMask);
  sigemptyset(&letIn);
  anyCaught = false;
  for (int number = 1; number < NSIG; ++number) {
    if (!caughtSignals[number].Caught) continue;
    sigdelset(&sleepMask, number);
    if (number != SIGPIPE) sigaddset(&letIn, number);
    anyCaught = true;
  }
}

void Block(int number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool PipeWatched() {
  const CaughtSignal& slot = caughtSignals[SIGPIPE];
  return slot.Caught || slot.Released;
}

// A SIGPIPE waiting blocked is taken here and counted only when another
// process sent it; the others wait on.
void TakePendingPipe() {
  if (!PipeWatched()) return;
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  siginfo_t info;
  timespec now = {0, 0};
  while (sigtimedwait(&pipe, &info, &now) == SIGPIPE) {
    if (FromOwnWrite(SIGPIPE, &info)) continue;
    signalled[SIGPIPE] = 1;
    anySignalled = 1;
  }
}

// Whether `set`, zeroed before the kernel filled it, holds no signal: the
// common case, looked at in one comparison.  (glibc's sigemptyset clears
// only the kernel's part of a sigset_t.)
bool NoneIn(const sigset_t& set) {
  static const sigset_t empty = {};
  return memcmp(&set, &empty, sizeof set) == 0;
}

// Whether a signal of `numbers` is in `set`.  Each is looked at:
// sigisemptyset misses the real-time signals (glibc 2.36 reads only the
// first 32 numbers).
bool AnyOf(const sigset_t& set, const sigset_t& numbers) {
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&numbers, number) == 1 && sigismember(&set, number) == 1) {
      return true;
    }
  }
  return false;
}

// One sigpending at a service point where nothing came: the player passes
// one after every line, also in a run of lines that take no time.  A
// pending SIGPIPE is taken by itself (it runs no handler); the others are
// let in for a moment, when one of them is pending.
void AcceptPendingSignals() {
  if (!anyCaught) return;
  sigset_t pending;
  memset(&pending, 0, sizeof pending);
  if (sigpending(&pending) != 0 || NoneIn(pending)) return;
  if (sigismember(&pending, SIGPIPE) == 1) TakePendingPipe();
  if (!AnyOf(pending, letIn)) return;
  sigset_t saved;
  pthread_sigmask(SIG_SETMASK, &sleepMask, &saved);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void Act(int number) {
  // Blocked here, so no handler runs between the test and the clearing.
  if (signalled[number] == 0) return;
  signalled[number] = 0;
  CaughtSignal& slot = caughtSignals[number];
  if (slot.Caught && slot.Action != nullptr) slot.Action(number);
}

}  // namespace

bool IgnoredAtStart(int number) {
  if (!Valid(number)) return false;
  const CaughtSignal& slot = caughtSignals[number];
  if (slot.Caught || slot.Released) {
    return slot.Previous.sa_handler == SIG_IGN;
  }
  struct sigaction current;
  return sigaction(number, nullptr, &current) == 0 &&
         current.sa_handler == SIG_IGN;
}

void CatchSignal(int number, SignalAction action) {
  if (!Valid(number) || caughtSignals[number].Caught) return;
  CaughtSignal& slot = caughtSignals[number];
  if (IgnoredAtStart(number) && number != SIGCONT) return;
  Block(number);
  struct sigaction ours = {};
  ours.sa_sigaction = SetSignalFlag;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_SIGINFO;  // no SA_RESTART: a sleep must end with EINTR
  struct sigaction previous;
  if (sigaction(number, &ours, &previous) != 0) return;
  if (!slot.Released) slot.Previous = previous;
  slot.Action = action;
  slot.Caught = true;
  slot.Released = false;
  bool listed = false;
  for (size_t i = 0; i < serviceCount; ++i) listed |= serviceOrder[i] == number;
  if (!listed) serviceOrder[serviceCount++] = number;
  UpdateSleepMask();
}

void ReleaseSignal(int number) {
  if (!Valid(number) || !caughtSignals[number].Caught) return;
  CaughtSignal& slot = caughtSignals[number];
  sigaction(number, &slot.Previous, nullptr);
  slot.Caught = false;
  slot.Released = true;
  UpdateSleepMask();
}

bool SignalArrived(int number) {
  if (!Valid(number)) return false;
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, number);
  return AnySignalArrived(one);
}

// A pending SIGPIPE is taken first: it sets its flag when another process
// sent it, so the flags are read after.
bool AnySignalArrived(const sigset_t& numbers) {
  if (sigismember(&numbers, SIGPIPE) == 1) TakePendingPipe();
  sigset_t pending;
  if (sigpending(&pending) != 0) sigemptyset(&pending);
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&numbers, number) != 1) continue;
    const CaughtSignal& slot = caughtSignals[number];
    if (!slot.Caught && !slot.Released) continue;
    if (signalled[number] != 0 || sigismember(&pending, number) == 1) {
      return true;
    }
  }
  return false;
}

void ServiceSignals() {
  AcceptPendingSignals();
  if (anySignalled == 0) return;
  Act(SIGINT);
  for (size_t i = 0; i < serviceCount; ++i) Act(serviceOrder[i]);
  // An action may have let in more (a suspend), or ended in a nested
  // service point that acted on the rest.
  sig_atomic_t left = signalled[SIGINT];
  for (size_t i = 0; i < serviceCount; ++i) left |= signalled[serviceOrder[i]];
  anySignalled = left;
}

const sigset_t* SleepMask() { return anyCaught ? &sleepMask : nullptr; }

void CatchFaultSignal(int number, void (*emergency)()) {
  if (!Valid(number) || faultSignals[number].Caught) return;
  FaultSignal& slot = faultSignals[number];
  struct sigaction previous;
  if (sigaction(number, nullptr, &previous) != 0) return;
  if (previous.sa_handler == SIG_IGN) return;
  slot.Emergency = emergency;
  struct sigaction ours = {};
  ours.sa_sigaction = OnFaultSignal;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_SIGINFO;
  if (sigaction(number, &ours, &slot.Previous) != 0) return;
  slot.Caught = true;
}

void ReleaseFaultSignal(int number) {
  if (!Valid(number) || !faultSignals[number].Caught) return;
  sigaction(number, &faultSignals[number].Previous, nullptr);
  faultSignals[number].Caught = false;
}

void StopWithSignal(int number) {
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction caught;
  sigaction(number, &stop, &caught);
  // Raised while blocked, it stops the process when unblocked; no other
  // caught signal can run a handler in between.
  raise(number);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, number);
  pthread_sigmask(SIG_UNBLOCK, &suspend, nullptr);
  pthread_sigmask(SIG_BLOCK, &suspend, nullptr);
  sigaction(number, &caught, nullptr);
}

}  // namespace posix
