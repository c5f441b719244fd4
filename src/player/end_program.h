// The end routine, through which every end of the process passes, and the
// check after each operation on the tone script.
#pragma once

#include "platform/types.h"

// The end by the stop file or ESC; a break's is BreakExitStatus
// (platform/core_calls.h).
constexpr ExitStatus OrderlyExitStatus = 0;

// The fixed location of each of the five checks of the run cycle, written in
// the run-time error report so that a report names the check that failed.
extern const ErrorLocation OpenLocation;
extern const ErrorLocation ReadLocation;
extern const ErrorLocation EndTestLocation;
extern const ErrorLocation ReopenLocation;
extern const ErrorLocation CloseLocation;

// Returns when `error` is 0; otherwise ends the program with the run-time
// error report, `error` as exit status and `location`.
void CheckFileError(ErrorNumber error, const ErrorLocation* location);

// Puts back the handlers saved at start-up, writes the run-time error report
// when a location is given, and ends the process with `status`.  A break
// still pending turns any end into "^C" and exit status 255
// (HandlePendingBreak).  Neither
// silences the speaker nor closes the script.
[[noreturn]] void EndProgram(ExitStatus status, const ErrorLocation* location);
