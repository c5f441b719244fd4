#include "platform/posix/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/monotonic.h"

namespace posix {

namespace {

int terminal = -1;
// The player's own process group, which only the player could change (its
// parent no longer may once it runs): asked once, not at every key poll.
pid_t ownGroup = 0;
bool backgroundJob = false;
// Set last, after `saved` and `keyMode`, so that a fault handler that sees
// it set finds both complete.
volatile sig_atomic_t keyModeSet = 0;
termios saved;    // the settings before the key mode
termios keyMode;  // what EnterKeyMode set

// The key poll after every line takes the last answer to whose the terminal
// is while it is this young, instead of asking again: in a run of lines
// that take no time the player then finds itself moved (a launcher ended
// and the shell took the terminal) within a millisecond, where a sleep
// looks every 50 ms.  A read from the background meanwhile fails with EIO
// and takes nothing, SIGTTIN being blocked or ignored, and looks again.
constexpr int64_t ForegroundAnswerLife = NanosecondsPerMillisecond;
bool foregroundAnswer = false;
bool foregroundAnswered = false;
int64_t foregroundAskedAt = 0;

// Whether the terminal may hold bytes not read yet: cleared by a read that
// finds none, set again by the terminal's signal for its input
// (SignalTerminalInput), by every fresh look at the foreground and by a
// sleep that the terminal woke.  While the terminal signals nothing it is
// read at every poll.
bool inputSignalled = false;
bool inputMayWait = true;

bool InForeground() { return terminal >= 0 && tcgetpgrp(terminal) == ownGroup; }

// Neither lines nor echo: a program's key mode, never a shell's line mode.
bool InSomeKeyMode(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0;
}

termios KeyModeOf(const termios& settings) {
  termios keys = settings;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return keys;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// tcsetattr from the background is allowed while SIGTTOU is blocked, and
// stops nothing; in the foreground the mask does not matter.
int SetSettings(const termios& settings) {
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  int result = tcsetattr(terminal, TCSANOW, &settings);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

// The foreground was checked just before; only the shell moves it.
bool SetKeyModeOver(const termios& current) {
  termios keys = KeyModeOf(current);
  if (SetSettings(keys) != 0) return false;
  saved = current;
  keyMode = keys;
  keyModeSet = 1;
  return true;
}

// Async-signal-safe: the fault handlers call it through RestoreTerminalNow.
void PutSavedBack() {
  if (keyModeSet == 0 || terminal < 0) return;
  termios current;
  bool ours =
      tcgetattr(terminal, &current) == 0 && SameSettings(current, keyMode);
  // In the background only settings nobody changed since are put back: the
  // shell, or the job it gave the terminal to, may have set its own.
  if (InForeground() || ours) SetSettings(saved);
  keyModeSet = 0;
}

}  // namespace

void OpenTerminal(bool asBackgroundJob) {
  backgroundJob = asBackgroundJob;
  if (terminal >= 0 || backgroundJob) return;
  ownGroup = getpgrp();
  foregroundAnswered = false;
  // Non-blocking, so that a read never waits; O_NONBLOCK belongs to this
  // open file only, not to the shell's.
  terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  keyModeSet = 0;
}

int ReadableTerminal() { return WatchTerminal() ? terminal : -1; }

namespace {

bool ForegroundLately() {
  if (terminal < 0) return false;
  bool young =
      foregroundAnswered &&
      MonotonicNanoseconds() - foregroundAskedAt < ForegroundAnswerLife;
  return young ? foregroundAnswer : WatchTerminal();
}

}  // namespace

size_t ReadTerminal(uint8_t* buffer, size_t capacity) {
  if (capacity == 0 || !ForegroundLately()) return 0;
  if (inputSignalled && !inputMayWait) return 0;
  ssize_t count = read(terminal, buffer, capacity);
  if (count > 0) return static_cast<size_t>(count);
  if (count < 0 && errno == EAGAIN) inputMayWait = false;
  // 0 is a hang-up in a key mode, but Ctrl-D in canonical mode (when the
  // key mode could not be set).  EIO is a hang-up too, unless the player
  // has just been moved to the background.  EAGAIN, no key, is the poll
  // after every line: it asks nothing more.
  int error = errno;
  termios current;
  bool hungUp =
      count == 0 ? tcgetattr(terminal, &current) == 0 && InSomeKeyMode(current)
                 : error != EAGAIN && error != EINTR &&
                       (error != EIO || InForeground());
  if (hungUp) DropTerminal();
  if (!hungUp && error == EIO) WatchTerminal();
  return 0;
}

void DropTerminal() {
  foregroundAnswered = false;
  inputSignalled = false;
  if (terminal < 0) return;
  close(terminal);
  terminal = -1;
  keyModeSet = 0;
}

void CloseTerminal() {
  PutSavedBack();
  DropTerminal();
}

void EnterKeyMode() {
  if (keyModeSet != 0 || !InForeground()) return;
  termios current;
  if (tcgetattr(terminal, &current) != 0) return;
  // Someone's key mode is no setting to come back to.
  if (InSomeKeyMode(current)) return;
  SetKeyModeOver(current);
}

void LeaveKeyMode() { PutSavedBack(); }

void RefreshKeyMode() {
  foregroundAnswered = false;  // the shell may have moved the job meanwhile
  if (keyModeSet == 0) {
    EnterKeyMode();
    return;
  }
  termios current;
  if (!InForeground() || tcgetattr(terminal, &current) != 0) return;
  if (SameSettings(current, keyMode)) return;
  if (InSomeKeyMode(current)) {
    // Another program's keys now; what was saved is still what to put back.
    keyMode = current;
    return;
  }
  SetKeyModeOver(current);
}

bool WatchTerminal() {
  if (terminal < 0) return false;
  bool foreground = InForeground();
  foregroundAnswer = foreground;
  foregroundAskedAt = MonotonicNanoseconds();
  foregroundAnswered = true;
  if (foreground) inputMayWait = true;
  if (keyModeSet != 0 && !foreground) PutSavedBack();
  if (keyModeSet == 0 && foreground) EnterKeyMode();
  return foreground;
}

bool TerminalNeedsWatching() {
  return terminal >= 0 && (keyModeSet != 0 || InForeground());
}

void RestoreTerminalNow() { PutSavedBack(); }

// The owner goes last: turning O_ASYNC on makes the terminal's foreground
// group the owner, for a moment, of a signal whose default is to be
// ignored.  The main thread is the owner, since only it ever lets the
// caught signals in.
bool SignalTerminalInput(int number) {
  if (terminal < 0) return false;
  int flags = fcntl(terminal, F_GETFL);
  f_owner_ex owner = {F_OWNER_TID, gettid()};
  bool set = flags >= 0 && fcntl(terminal, F_SETSIG, number) == 0 &&
             fcntl(terminal, F_SETFL, flags | O_ASYNC) == 0 &&
             fcntl(terminal, F_SETOWN_EX, &owner) == 0;
  if (!set && flags >= 0) fcntl(terminal, F_SETFL, flags & ~O_ASYNC);
  inputSignalled = set;
  inputMayWait = true;
  return set;
}

void NoteTerminalInput() { inputMayWait = true; }

}  // namespace posix
