// The console's control events: Ctrl-C and Ctrl-Break are the break key;
// the console closed, the user logging off and the system shutting down are
// the operating system's break signal.
//
// Windows runs the control handler on a thread of its own.  For the break
// key it only marks the break pending (OnBreakKey) and notes the key entry
// with both codes 0 for the keyboard queue; for the system's break it wakes
// the player's thread, which ends the process at its next service point
// (ServiceBreakEvents), while the handler holds the system's own end off.
#pragma once

#include <windows.h>

namespace windows {

// Installs the control handler, which also makes a console's Ctrl-C an
// event rather than a key (ENABLE_PROCESSED_INPUT: see keyboard.cpp).
void InstallBreakEvents();
void RemoveBreakEvents();

// Player's thread, at every file service and every wake of a wait: ends the
// program with the system's break (OnSystemBreak) when one came.
void ServiceBreakEvents();

// Set by the system's break, for a wait to end its sleep at once.
HANDLE SystemBreakEvent();

// Takes the break key's entry noted since the last call: true once per
// press.
bool TakeBreakKeyEntry();

// Whether a break key or a system break came at all, for the end.
bool BreakKeyCame();
bool SystemBreakCame();

}  // namespace windows
