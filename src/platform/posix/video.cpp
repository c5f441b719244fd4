// Video services on a terminal: the terminal itself, never stdout or stderr.
#include "platform/video.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

// A terminal is always in text mode and keeps its own colours.
void PlatformPrepareVideo() {}

void PlatformWriteScreen(const uint8_t* text, uint8_t length) {
  // The controlling terminal, whatever stdout is redirected to; without one
  // the text has no screen to go to.
  int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return;
  // With SIGTTOU blocked a player in the background writes like any other
  // background job instead of being stopped by a terminal set to TOSTOP.
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &ttou, &saved);
  while (length > 0) {
    ssize_t written = write(terminal, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    text += written;
    length = static_cast<uint8_t>(length - written);
  }
  close(terminal);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}
