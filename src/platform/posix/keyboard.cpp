// Keyboard services on a terminal.
//
// Not yet read: the queue is always empty and the break key has no handler.
// The terminal's single-key mode and SIGINT as the break key come with the
// signal handling in process.cpp.
#include "platform/keyboard.h"

#include <unistd.h>

bool PlatformKeyAvailable() { return false; }

// The core only reads after PlatformKeyAvailable said yes; should it read
// from the empty queue, it waits, as for a key that never comes.
KeyEntry PlatformReadKey() {
  for (;;) pause();
}

void PlatformInstallKeyboard() {}

void PlatformRestoreKeyboard() {}
