#include "platform/posix/signals.h"

#include <pthread.h>
#include <stddef.h>

namespace posix {

namespace {

struct CaughtSignal {
  int Number;
  void (*Action)();
  bool Caught;
  struct sigaction Previous;
};

// In the order ServiceSignals acts on them.
CaughtSignal caughtSignals[] = {
    {SIGINT, nullptr, false, {}},  {SIGTERM, nullptr, false, {}},
    {SIGHUP, nullptr, false, {}},  {SIGQUIT, nullptr, false, {}},
    {SIGTSTP, nullptr, false, {}}, {SIGCONT, nullptr, false, {}},
};
constexpr size_t CaughtCount = sizeof caughtSignals / sizeof caughtSignals[0];

volatile sig_atomic_t signalled[CaughtCount];

sigset_t sleepMask;
bool anyCaught = false;

CaughtSignal* Find(int number) {
  for (CaughtSignal& slot : caughtSignals) {
    if (slot.Number == number) return &slot;
  }
  return nullptr;
}

extern "C" void SetSignalFlag(int number) {
  for (size_t i = 0; i < CaughtCount; ++i) {
    if (caughtSignals[i].Number == number) signalled[i] = 1;
  }
}

void UpdateSleepMask() {
  pthread_sigmask(SIG_SETMASK, nullptr, &sleepMask);
  for (const CaughtSignal& slot : caughtSignals) {
    if (slot.Caught) sigdelset(&sleepMask, slot.Number);
  }
  anyCaught = false;
  for (const CaughtSignal& slot : caughtSignals) anyCaught |= slot.Caught;
}

void Block(int number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void AcceptPendingSignals() {
  if (!anyCaught) return;
  sigset_t pending;
  if (sigpending(&pending) != 0) return;
  bool any = false;
  for (const CaughtSignal& slot : caughtSignals) {
    any |= slot.Caught && sigismember(&pending, slot.Number) == 1;
  }
  if (!any) return;
  sigset_t saved;
  pthread_sigmask(SIG_SETMASK, &sleepMask, &saved);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

void CatchSignal(int number, void (*action)()) {
  CaughtSignal* slot = Find(number);
  if (slot == nullptr || slot->Caught) return;
  struct sigaction previous;
  if (sigaction(number, nullptr, &previous) != 0) return;
  if (previous.sa_handler == SIG_IGN && number != SIGCONT) return;
  Block(number);
  struct sigaction ours = {};
  ours.sa_handler = SetSignalFlag;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = 0;  // no SA_RESTART: a sleep must end with EINTR
  if (sigaction(number, &ours, &slot->Previous) != 0) return;
  slot->Action = action;
  slot->Caught = true;
  UpdateSleepMask();
}

void ReleaseSignal(int number) {
  CaughtSignal* slot = Find(number);
  if (slot == nullptr || !slot->Caught) return;
  sigaction(number, &slot->Previous, nullptr);
  slot->Caught = false;
  UpdateSleepMask();
}

void ServiceSignals() {
  AcceptPendingSignals();
  for (size_t i = 0; i < CaughtCount; ++i) {
    // Blocked here, so no handler runs between the test and the clearing.
    if (signalled[i] == 0) continue;
    signalled[i] = 0;
    if (caughtSignals[i].Caught && caughtSignals[i].Action != nullptr) {
      caughtSignals[i].Action();
    }
  }
}

const sigset_t* SleepMask() { return anyCaught ? &sleepMask : nullptr; }

InterruptibleSection::InterruptibleSection() : active_(anyCaught) {
  if (active_) pthread_sigmask(SIG_SETMASK, &sleepMask, &saved_);
}

InterruptibleSection::~InterruptibleSection() {
  if (active_) pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void StopForSuspend() {
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction caught;
  sigaction(SIGTSTP, &stop, &caught);
  // Raised while blocked, it stops the process when unblocked; no other
  // caught signal can run a handler in between.
  raise(SIGTSTP);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &suspend, nullptr);
  pthread_sigmask(SIG_BLOCK, &suspend, nullptr);
  sigaction(SIGTSTP, &caught, nullptr);
}

}  // namespace posix
