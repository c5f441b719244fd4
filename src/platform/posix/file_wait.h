// Where the file services (platform/posix/file.cpp) meet the process's
// signals.  On Linux each service first acts on the signals that came (the
// system break ends the process there), and a read that may wait (a FIFO,
// a pipe) waits where a caught signal ends it.  The browser has no signals:
// its file_wait.cpp lets every service go on at once.
#pragma once

#include "platform/types.h"

namespace posix {

// Before every file service.
void ServiceBeforeFileCall();

// Waits until `handle` has bytes or its end to read.  False when a caught
// signal came first: the caller services it and waits again.
bool AwaitReadable(FileHandle handle);

}  // namespace posix
