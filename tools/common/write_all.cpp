/*
 * Loops over write until the buffer is out or a real error stops it, sleeping in poll while the
 * descriptor is not ready.
 */
#include "write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace tools {

namespace {

// Waits without a time limit. A hang-up or error on the descriptor also ends the wait, and the
// next write then reports it.
bool WaitUntilWritable(int descriptor) {
  struct pollfd ready = {descriptor, POLLOUT, 0};
  int result;
  do {
    result = poll(&ready, 1, -1);
  } while (result < 0 && errno == EINTR);
  return result >= 0;
}

}  // namespace

int WriteAll(int descriptor, const void* bytes, std::size_t count,
             std::size_t* written) {
  const char* next = static_cast<const char*>(bytes);
  std::size_t done = 0;
  int error = 0;
  while (done < count) {
    ssize_t result = write(descriptor, next + done, count - done);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitUntilWritable(descriptor)) {
      continue;
    }
    if (result <= 0) {
      error = result == 0 ? EIO : errno;
      break;
    }
    // If 4 of 10 bytes were taken, the next round offers the 6 from offset 4.
    done += static_cast<std::size_t>(result);
  }
  if (written != nullptr) *written = done;
  return error;
}

}  // namespace tools
