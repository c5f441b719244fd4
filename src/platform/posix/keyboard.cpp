// Keyboard services on the controlling terminal.
//
// The keys come from the terminal through the key decoder into a small
// queue, read as they arrive (also during a wait); SIGINT is the break key.
#include "platform/keyboard.h"

#include <signal.h>

#include "platform/core_calls.h"
#include "platform/posix/key_input.h"
#include "platform/posix/signals.h"
#include "platform/posix/sleep_until.h"
#include "platform/posix/terminal.h"

namespace {

void OnBreakKeySignal(int) {
  OnBreakKey();
  posix::QueueBreakEntry();
}

void OnTerminalInput(int) { posix::NoteTerminalInput(); }

// The poll after every line reads the terminal only when it said that
// bytes came: a line that takes no time then makes no call for the keys.
// SIGURG, whose default is to be ignored, so that another process's kill
// -URG only costs a read; one that a launcher ignores stays ignored, and
// the terminal is then read at every poll.
void SignalKeys() {
  if (posix::IgnoredAtStart(SIGURG)) return;
  posix::CatchSignal(SIGURG, OnTerminalInput);
  if (!posix::SignalTerminalInput(SIGURG)) posix::ReleaseSignal(SIGURG);
}

// An ESC that came in the last moments of a wait is still held by the
// decoder: the poll waits out the rest of its hold, so that it counts for
// the line that just ended, not the next one.  Bytes that keep a sequence
// going are read meanwhile, but the poll waits no longer than one hold.
void SettleHeldKeys() {
  int64_t latest = posix::HeldKeysDeadline();
  while (!posix::KeysQueued() &&
         posix::HeldKeysDeadline() != posix::NoDeadline) {
    int64_t due = posix::HeldKeysDeadline();
    if (due > latest) break;
    posix::SleepUntil(due);
    posix::ServiceSignals();
    posix::TakeKeyInput();
  }
}

}  // namespace

bool PlatformKeyAvailable() {
  // A break key pressed during the wait is queued here, so that the poll
  // after the wait sees it even without a terminal.
  posix::ServiceSignals();
  posix::TakeKeyInput();
  SettleHeldKeys();
  return posix::KeysQueued();
}

KeyEntry PlatformReadKey() {
  for (;;) {
    posix::ServiceSignals();
    posix::TakeKeyInput();
    if (posix::KeysQueued()) return posix::TakeQueuedKey();
    posix::SleepUntil(posix::HeldKeysDeadline());
  }
}

void PlatformInstallKeyboard() {
  // A shell without job control starts the commands it runs with & with
  // SIGINT ignored: such a player is a background job and leaves the
  // terminal to the shell and its foreground.
  bool backgroundJob = posix::IgnoredAtStart(SIGINT);
  posix::CatchSignal(SIGINT, OnBreakKeySignal);
  posix::OpenTerminal(backgroundJob);
  SignalKeys();
  posix::EnterKeyMode();
}

void PlatformRestoreKeyboard() {
  // A Ctrl-C that came after the last service point is still a break: it
  // ends the player here, through the break path, before any report.
  posix::ServiceSignals();
  HandlePendingBreak();
  posix::LeaveKeyMode();
  posix::CloseTerminal();
  posix::ReleaseSignal(SIGURG);
  posix::ReleaseSignal(SIGINT);
}
