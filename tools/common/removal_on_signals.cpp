#include "removal_on_signals.h"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace tools {

namespace {

// Read by the handler: a fixed buffer, changed only with the signals held.
char fileToRemove[PATH_MAX] = {};
bool installed = false;

// The signals whose default action ends the process (SIGKILL cannot be
// caught).  The faults are among them: a crash removes the file too.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber :
       {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
        SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
        SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS}) {
    sigaddset(&set, signalNumber);
  }
#ifdef SIGSTKFLT
  sigaddset(&set, SIGSTKFLT);
#endif
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; signalNumber++) {
    sigaddset(&set, signalNumber);
  }
  return set;
}

// Only async-signal-safe calls: unlink and raise.  SA_RESETHAND has put
// the default action back, and the raised signal waits until the handler
// returns, then ends the process as if no handler had been there.
void RemoveAndEnd(int signalNumber) {
  const int savedErrno = errno;
  if (fileToRemove[0] != '\0') unlink(fileToRemove);
  raise(signalNumber);
  errno = savedErrno;
}

}  // namespace

void RemoveOnEndingSignals() {
  if (installed) return;
  installed = true;
  const sigset_t ending = EndingSignals();
  struct sigaction action = {};
  action.sa_handler = RemoveAndEnd;
  action.sa_flags = SA_RESETHAND;
  action.sa_mask = ending;
  for (int signalNumber = 1; signalNumber < NSIG; signalNumber++) {
    if (sigismember(&ending, signalNumber) != 1) continue;
    struct sigaction before;
    if (sigaction(signalNumber, nullptr, &before) != 0) continue;
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(signalNumber, &action, nullptr);
  }
}

bool NameFileToRemove(const std::string& path) {
  if (path.size() >= sizeof fileToRemove) {
    fileToRemove[0] = '\0';
    return false;
  }
  std::memcpy(fileToRemove, path.c_str(), path.size() + 1);
  return true;
}

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t ending = EndingSignals();
  sigprocmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace tools
