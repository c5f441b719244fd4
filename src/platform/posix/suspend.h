// Ctrl-Z: the player stops as a job and takes up where it was when
// continued.
#pragma once

namespace posix {

// In the main thread on SIGTSTP: puts the terminal's settings back and
// silences the speaker, stops the process, and after it is continued sets
// the key mode again (in the foreground only) and resumes the speaker.
void SuspendProcess();

}  // namespace posix
