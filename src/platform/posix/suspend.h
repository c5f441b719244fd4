// Ctrl-Z, and the stops for the terminal (SIGTTIN, SIGTTOU): the player
// stops as a job and takes up where it was when continued.
#pragma once

namespace posix {

// In the main thread on SIGTSTP, SIGTTIN or SIGTTOU (`number`): puts the
// terminal's settings back and silences the speaker, stops the process with
// that signal, and after it is continued sets the key mode again (in the
// foreground only) and resumes the speaker.
void SuspendProcess(int number);

}  // namespace posix
