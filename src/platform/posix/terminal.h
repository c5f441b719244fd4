// The controlling terminal as the keyboard: /dev/tty, whatever standard
// input is.
//
// While the player's process group is in the terminal's foreground the
// terminal is in non-canonical mode without echo, with ISIG kept so that
// Ctrl-C and Ctrl-Z still send their signals.  In the background the player
// neither reads it nor changes its modes, which would stop the process with
// SIGTTIN or SIGTTOU.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

// Opens /dev/tty; without a controlling terminal there are no keys.
void OpenTerminal();

// The terminal while it may be read (open, and the player in its
// foreground), else -1.
int ReadableTerminal();

// What the terminal has now, up to `capacity` bytes, without waiting; 0
// when nothing came or it may not be read.  A terminal that has hung up is
// closed.
size_t ReadTerminal(uint8_t* buffer, size_t capacity);

// Gives up a terminal that has hung up.
void DropTerminal();

// Saves the terminal's settings and sets the key mode, when in the
// foreground and not yet set.
void EnterKeyMode();

// Puts back the exact settings saved by EnterKeyMode, when it set the key
// mode and the player is in the foreground.
void LeaveKeyMode();

// After the process is continued: in the foreground, sets the key mode if it
// is not set, or sets it again over settings that someone else changed while
// the process was stopped (those become the ones to put back).
void RefreshKeyMode();

}  // namespace posix
