// For the signal tests: a signal as `kill -N` from a shell sends it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace posix {

// Sends `number` to this process from a child process, and returns once
// the child has ended (the signal is then pending or handled).
inline void SendFromAnotherProcess(int number) {
  pid_t child = fork();
  if (child == 0) {
    kill(getppid(), number);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

}  // namespace posix
