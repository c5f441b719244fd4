// The run-time error report, the one line of output the player writes.
#pragma once

#include "platform/types.h"

// "Runtime error NNN at SSSS:OOOO." and CR LF, on standard output.
void WriteErrorReport(ErrorNumber error, const ErrorLocation* location);
