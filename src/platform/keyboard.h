// Keyboard services: a queue of key entries and the break key.
#pragma once

#include "platform/types.h"

// One keystroke as the queue delivers it.  Keys without a character (cursor
// and function keys) have CharacterCode 0 and a nonzero ScanCode; the break
// key queues an entry with both codes 0.
struct KeyEntry {
  uint8_t CharacterCode;
  uint8_t ScanCode;
};

// Never waits: true when the queue holds an entry, which stays in it.
bool PlatformKeyAvailable();

// Takes the next entry, waiting for a keystroke when the queue is empty.
KeyEntry PlatformReadKey();

// Installs the break key's handler, which calls OnBreakKey and queues the
// entry with both codes 0; on a terminal also prepares it for single keys.
void PlatformInstallKeyboard();

// Puts back what PlatformInstallKeyboard changed (handler, terminal modes).
void PlatformRestoreKeyboard();
