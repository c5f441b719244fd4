// The calls from a platform into the core: the other half of the contract.
// The core implements them (player/core_calls.cpp); every platform calls
// them as said here, and never any other part of the core.
#pragma once

#include "platform/types.h"

// The platform's entry point calls this once, first thing after its own
// set-up (on Linux: the argument vector kept).  Zeroes the core's globals,
// installs the handlers, plays the script and ends the process: it never
// returns.
[[noreturn]] void StartProgram();

// The break key's handler calls this whenever the break key is pressed, and
// then queues the key entry with both codes 0.  May run asynchronously (on
// DOS in the keyboard interrupt): it only marks the break pending, which the
// core acts on at its next key read or poll.
void OnBreakKey();

// The platform calls this, in the main flow of the program and never from an
// interrupt or signal handler, when the operating system raises its break
// signal: the core ends the program at once with exit status 255.
[[noreturn]] void OnSystemBreak();

// A file service in which a device failed calls this for the error number to
// give its caller: DeviceErrorBase (150) plus the device error code, so a
// drive that is not ready (code 2) gives 152.
ErrorNumber OnDeviceError(uint8_t deviceErrorCode);
