#include "platform/posix/file_wait.h"

#include <errno.h>
#include <poll.h>

#include "platform/posix/signals.h"

namespace posix {

void ServiceBeforeFileCall() { ServiceSignals(); }

// ppoll lets the caught signals in only while it sleeps, so none is missed
// between the flags and the wait.
bool AwaitReadable(FileHandle handle) {
  pollfd file = {handle, POLLIN, 0};
  return ppoll(&file, 1, nullptr, SleepMask()) >= 0 || errno != EINTR;
}

}  // namespace posix
