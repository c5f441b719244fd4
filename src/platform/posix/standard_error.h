// Standard error: what the libraries the player loads write there (the
// sound libraries complain about a missing card) goes nowhere; the player
// itself says one line there when nothing can sound.
#pragma once

namespace posix {

// Points descriptor 2 at /dev/null, keeping the standard error the process
// was given for SayOnStandardError.
void SilenceStandardError();

// Any thread: writes `line` (with its line end) to the standard error the
// process was given, in one write.
void SayOnStandardError(const char* line);

}  // namespace posix
