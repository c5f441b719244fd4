// Everything that asks the player to stop: the stop file, ESC and the break
// key.  They are found here; the player ends the program (the break's end
// is HandlePendingBreak, platform/core_calls.h).
#pragma once

#include "platform/types.h"

// The stop file, looked for in the current directory before every line.
extern const char StopFileName[];

// Set by the keyboard poll when it reads ESC; never set back.
extern bool StopRequested;

// The scan code of a key without a character, between the two reads that
// deliver that key.  0 means none.
extern uint8_t PendingScanCode;

// Set asynchronously by OnBreakKey (platform/core_calls.h); cleared by
// TakePendingBreak, and at start-up. A single byte, so the store is
// indivisible.
extern volatile uint8_t BreakPending;

enum : uint8_t { EscapeCode = 27, BreakKeyCode = 3 };

// True if and only if the file could be opened for reading and closed
// again.  Every failure counts as absent and leaves nothing behind.
bool FileExists(const ShortString* name);

// The end-of-pass step: takes at most one key code; ESC sets StopRequested.
// Never waits.  True when it took a code, after which the player acts on a
// pending break.
bool PollKeyboard();

// True if a scan code is pending or the queue holds an entry.  Never waits
// and does not look at BreakPending.
bool KeyAvailable();

// Takes one code: a character code, or 0 then the scan code for a key
// without a character, or 3 for the break key's entry.
uint8_t ReadKeyCode();

// False when no break is pending; otherwise clears it, empties the key
// queue and gives true.
bool TakePendingBreak();

void ZeroStopState();
