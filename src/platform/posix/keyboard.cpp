// Keyboard services on the controlling terminal.
//
// The keys come from the terminal through the key decoder into a small
// queue, read as they arrive (also during a wait); SIGINT is the break key.
#include "platform/keyboard.h"

#include <signal.h>

#include "platform/posix/key_input.h"
#include "platform/posix/signals.h"
#include "platform/posix/sleep_until.h"
#include "platform/posix/terminal.h"
#include "stop/stop_requests.h"

namespace {

void OnBreakKeySignal() {
  OnBreakKey();
  posix::QueueBreakEntry();
}

}  // namespace

bool PlatformKeyAvailable() {
  // A break key pressed during the wait is queued here, so that the poll
  // after the wait sees it even without a terminal.
  posix::ServiceSignals();
  posix::TakeKeyInput();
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
  posix::CatchSignal(SIGINT, OnBreakKeySignal);
  posix::OpenTerminal();
  posix::EnterKeyMode();
}

void PlatformRestoreKeyboard() {
  posix::LeaveKeyMode();
  posix::ReleaseSignal(SIGINT);
}
