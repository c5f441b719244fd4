// The console's keys, read as key events from the console's input (CONIN$,
// whatever standard input is redirected to), into a queue as small as a
// PC's keyboard buffer.  Without a console there are no keys.
#pragma once

#include <windows.h>

#include "platform/keyboard.h"

namespace windows {

// Opens the console's input for single keys without echo, with Ctrl-C as
// a control event (processed input), keeping the mode it had.
void OpenConsoleKeys();
// Puts the console's input mode back as it was found.
void CloseConsoleKeys();

// Moves the key events that came (and the break key's entry) into the
// queue; never waits.
void TakeConsoleKeys();

bool KeysQueued();
// The first queued key is ESC.
bool EscapeQueuedFirst();
KeyEntry TakeQueuedKey();
void DropQueuedKeys();

// Waits up to `milliseconds` for console input.
void AwaitConsoleInput(DWORD milliseconds);

}  // namespace windows
