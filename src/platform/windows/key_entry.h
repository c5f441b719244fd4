// A console key event as the PC's keyboard buffer would hold it.
#pragma once

#include <windows.h>

#include "platform/keyboard.h"

namespace windows {

// The entry a pressed key queues: its character, else 0 and its scan code
// (Alt with a key gives the scan code alone, as the BIOS gives it); ESC
// whether or not the console gave its character.  False for a released
// key, a shift key alone, or a key with neither code.
bool KeyEntryOf(const KEY_EVENT_RECORD& key, KeyEntry* entry);

}  // namespace windows
