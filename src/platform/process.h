// Process services: the command tail, the one line of output the player ever
// writes, the break-signal and device-error hooks, and the end of the process.
#pragma once

#include "platform/types.h"

// The text after the program's name, at most 127 characters.  On systems
// with an argument vector the arguments are joined with single spaces.
void PlatformCommandTail(ShortString* tail);

// Saves the handlers the program replaces and installs its own (break signal,
// device errors).  Called once, first thing at start-up.
void PlatformInstallProcessHandlers();

// Puts back every handler saved by PlatformInstallProcessHandlers.
void PlatformRestoreProcessHandlers();

// Writes the run-time error report to standard output.  A failure to write
// is ignored: the exit status still carries the error number.
void PlatformWriteReport(const uint8_t* text, uint8_t length);

// Ends the process with `status` as its return code.
[[noreturn]] void PlatformExit(ExitStatus status);
