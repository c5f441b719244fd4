// Keyboard services on the console's key events; Ctrl-C and Ctrl-Break come
// through the console's control handler (break_events.h).
#include "platform/keyboard.h"

#include "platform/core_calls.h"

#include "platform/windows/break_events.h"
#include "platform/windows/console_keys.h"

bool PlatformKeyAvailable() {
  windows::ServiceBreakEvents();
  windows::TakeConsoleKeys();
  return windows::KeysQueued();
}

KeyEntry PlatformReadKey() {
  for (;;) {
    windows::ServiceBreakEvents();
    windows::TakeConsoleKeys();
    if (windows::KeysQueued()) return windows::TakeQueuedKey();
    windows::AwaitConsoleInput(50);
  }
}

void PlatformInstallKeyboard() { windows::OpenConsoleKeys(); }

void PlatformRestoreKeyboard() {
  // A Ctrl-C that came after the last poll is still a break: it ends the
  // player here, through the break path, before any report.
  windows::ServiceBreakEvents();
  HandlePendingBreak();
  windows::CloseConsoleKeys();
}
