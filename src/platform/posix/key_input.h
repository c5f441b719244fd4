// The key queue and what fills it: the terminal's bytes through the key
// decoder, and the break key's entry.
//
// The terminal is read only while the queue is empty, one byte at a time,
// and no further than the first key: the poll at the end of a line takes
// one key, and whatever was typed after it stays in the terminal, for the
// next poll or, once the player has ended, for the shell.
#pragma once

#include <stdint.h>

#include "platform/keyboard.h"

namespace posix {

// Gives a held ESC whose time is up, then reads and decodes the terminal's
// bytes as arrived now until a key is queued.  Never waits.
void TakeKeyInput();

bool KeysQueued();

// The oldest queued entry; KeysQueued() must be true.
KeyEntry TakeQueuedKey();

// Whether the oldest queued entry, the one the next poll takes, is ESC.
bool EscapeQueuedFirst();

// The entry with both codes 0 that stands for the break key.
void QueueBreakEntry();

// The terminal to watch for keys while sleeping: -1 when there is none,
// the player is in the background, or a key is queued already.
int KeyInputDescriptor();

// When a held ESC or unfinished sequence is due; NoDeadline when none is
// held.
int64_t HeldKeysDeadline();

}  // namespace posix
