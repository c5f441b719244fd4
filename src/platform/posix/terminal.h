// The controlling terminal as the keyboard: /dev/tty, whatever standard
// input is.
//
// While the player's process group is in the terminal's foreground the
// terminal is in non-canonical mode without echo (the key mode), with ISIG
// kept so that Ctrl-C and Ctrl-Z still send their signals.  In the
// background the player neither reads the terminal nor sets the key mode;
// a player that finds itself there with the key mode set (a launcher that
// started it with & has ended, and the shell took the terminal back) puts
// the settings it found back at once, if nobody has changed them since.
//
// The key mode has one owner.  A player that finds the terminal already
// without both ICANON and ECHO (another player's key mode, or a program
// that runs it in a raw terminal) does not save those settings as the ones
// to put back: it reads the keys as they are and changes nothing, and takes
// the terminal over only once it is back in a line mode.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

// Opens /dev/tty; without a controlling terminal there are no keys.  A
// background job (`asBackgroundJob`) leaves the terminal alone for good.
void OpenTerminal(bool asBackgroundJob);

// The terminal while it may be read (open, and the player in its
// foreground), else -1.
int ReadableTerminal();

// Reads at most `capacity` bytes the terminal has now, without waiting; 0
// when nothing came or it may not be read.  A terminal that has hung up is
// closed.
size_t ReadTerminal(uint8_t* buffer, size_t capacity);

// Gives up a terminal that has hung up.
void DropTerminal();

// At the end: puts the settings back (LeaveKeyMode) and closes the
// terminal, so that nothing later reads it or sets the key mode again.
void CloseTerminal();

// Saves the terminal's settings and sets the key mode, when in the
// foreground, not yet set and the terminal is in a line mode.
void EnterKeyMode();

// Puts back the exact settings saved by EnterKeyMode: in the foreground
// always, in the background when the terminal still has the key mode.
void LeaveKeyMode();

// After the process is continued: in the foreground, sets the key mode if it
// is not set, or sets it again over settings that someone else changed while
// the process was stopped (those become the ones to put back).
void RefreshKeyMode();

// Looks whether the player is still where it was: gives the terminal back
// when it has gone to the background, takes it when it is in the foreground
// and the terminal has come back to a line mode.  Cheap (one question to
// the terminal); the sleeps and the key poll call it.  True in the
// foreground.
bool WatchTerminal();

// True while WatchTerminal has something to watch for (the key mode is set,
// or the player waits in the foreground for another's key mode to end).
bool TerminalNeedsWatching();

// Has the terminal send signal `number` (caught by the caller, its default
// to be ignored) to the main thread when bytes come in, so that a poll
// where none came reads nothing; false when the terminal cannot.
bool SignalTerminalInput(int number);

// The terminal has bytes, or may have: the next poll reads it.  The action
// of SignalTerminalInput's signal, and of a sleep the terminal woke.
void NoteTerminalInput();

// For the fault handlers: puts the saved settings back as LeaveKeyMode
// does, using async-signal-safe calls only.
void RestoreTerminalNow();

}  // namespace posix
