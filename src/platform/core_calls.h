// The calls from a platform into the core, and what a platform may read
// there: the other half of the contract.  The core implements them
// (player/core_calls.cpp); every platform calls them as said here, and
// never any other part of the core.
#pragma once

#include "platform/types.h"

// The platform's entry point calls this once, first thing after its own
// set-up (on Linux: the argument vector kept).  Zeroes the core's globals,
// installs the handlers, plays the script and ends the process: it never
// returns.
[[noreturn]] void StartProgram();

// The exit status of every break, the break key's and the system's.
constexpr ExitStatus BreakExitStatus = 255;

// What the end by the break key writes on the screen: "^C" and a line end.
// A platform that finds a break key pressed after the core's end has looked
// for the last time writes it itself.
extern const uint8_t BreakMark[4];

// The break key's handler calls this whenever the break key is pressed, and
// then queues the key entry with both codes 0.  May run asynchronously: it
// only marks the break pending, which the core acts on at its next key read
// or poll.  (DOS's interrupt 1Bh, which may come on any stack, sets the
// same byte itself in start.S.)
void OnBreakKey();

// The late-break check, which the core makes at every key it takes and at
// its end, and a platform where a break key pressed since the core last
// looked must still end the program through the break path (on Linux, as
// the keys are restored).  Returns at once when no break is pending;
// otherwise empties the key queue, writes BreakMark on the screen and ends
// with BreakExitStatus.  Never from an interrupt or signal handler.
void HandlePendingBreak();

// The platform calls this, in the main flow of the program and never from an
// interrupt or signal handler, when the operating system raises its break
// signal: the core ends the program at once with exit status 255.
[[noreturn]] void OnSystemBreak();

// A file service in which a device failed calls this for the error number to
// give its caller: DeviceErrorBase (150) plus the device error code, so a
// drive that is not ready (code 2) gives 152.
ErrorNumber OnDeviceError(uint8_t deviceErrorCode);
