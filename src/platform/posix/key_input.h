// The key queue and what fills it: the terminal's bytes through the key
// decoder, and the break key's entry.
#pragma once

#include <stdint.h>

#include "platform/keyboard.h"

namespace posix {

// Reads what the terminal has (as much as the queue has room for), decodes
// it as arrived now, gives a held ESC whose time is up, and queues the keys.
// Never waits.
void TakeKeyInput();

bool KeysQueued();

// The oldest queued entry; KeysQueued() must be true.
KeyEntry TakeQueuedKey();

// The entry with both codes 0 that stands for the break key.
void QueueBreakEntry();

// The terminal to watch for keys while sleeping: -1 when there is none,
// the player is in the background, or the queue is full.
int KeyInputDescriptor();

// When a held ESC or unfinished sequence is due; NoDeadline when none is
// held.
int64_t HeldKeysDeadline();

}  // namespace posix
