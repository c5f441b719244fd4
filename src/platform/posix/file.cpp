// The file services on open(2), read(2) and close(2).
//
// Each service first acts on the signals that came (the system break ends
// the process there); the one call that may wait (a read from a FIFO or a
// pipe, also for a FIFO's first writer) waits in ppoll, which a caught
// signal ends, and is then retried.
#include "platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/errno_map.h"
#include "platform/posix/file.h"
#include "platform/posix/signals.h"

namespace posix {

namespace {

// The most a single read delivers, as on DOS with the core's buffer.
constexpr uint16_t MaxReadSize = 128;
constexpr ErrorNumber AccessDenied = 5;

FileWatcher* watcher = nullptr;

// The errno value of the last failed open, for the watcher.
int openFailure = 0;

ErrorNumber Failed(int error) {
  openFailure = error;
  return DosErrorFromErrno(error);
}

// DOS refuses to open a directory as a file; Linux opens it and fails only at
// the first read, so the open checks and gives the DOS answer.
ErrorNumber RefuseDirectory(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    ErrorNumber error = Failed(errno);
    close(descriptor);
    return error;
  }
  if (S_ISDIR(status.st_mode)) {
    close(descriptor);
    openFailure = EISDIR;
    return AccessDenied;
  }
  return 0;
}

// Never waits: O_NONBLOCK makes the open of a FIFO without a writer (or of
// a slow device) return at once, and is then cleared, so a FIFO's reader
// waits for its writer in the read's ppoll, which a break that came before
// still ends.  A blocking open could not be entered with the signals let in
// atomically.
int OpenWithoutWaiting(const char* name, int flags) {
  posix::ServiceSignals();
  int descriptor = open(name, flags | O_NONBLOCK);
  if (descriptor >= 0 && !(flags & O_NONBLOCK)) {
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  }
  return descriptor;
}

// False when a caught signal came first; ppoll lets it in only while it
// sleeps, so none is missed between the flags and the wait.
bool AwaitReadable(FileHandle handle) {
  pollfd file = {handle, POLLIN, 0};
  return ppoll(&file, 1, nullptr, SleepMask()) >= 0 || errno != EINTR;
}

ErrorNumber Watched(FileOperation operation, int error, ErrorNumber number) {
  if (watcher != nullptr) watcher->Failed(operation, error);
  return number;
}

}  // namespace

void WatchFiles(FileWatcher* fileWatcher) { watcher = fileWatcher; }

ErrorNumber OpenReadOnly(const char* name, int extraFlags, FileHandle* handle) {
  int descriptor =
      OpenWithoutWaiting(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | extraFlags);
  if (descriptor < 0) return Failed(errno);
  ErrorNumber error = RefuseDirectory(descriptor);
  if (error != 0) return error;
  *handle = descriptor;
  return 0;
}

}  // namespace posix

ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle) {
  if (posix::watcher != nullptr) posix::watcher->BeforeOpen();
  ErrorNumber error = posix::OpenReadOnly(name, 0, handle);
  if (error == 0) return 0;
  return posix::Watched(posix::FileOperation::Open, posix::openFailure, error);
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  if (capacity > posix::MaxReadSize) capacity = posix::MaxReadSize;
  if (posix::watcher != nullptr) {
    capacity = posix::watcher->ReadAllowance(handle, capacity);
  }
  *count = 0;
  if (capacity == 0) return 0;
  ssize_t delivered;
  for (;;) {
    posix::ServiceSignals();
    if (!posix::AwaitReadable(handle)) continue;
    delivered = read(handle, buffer, capacity);
    if (delivered >= 0 || errno != EINTR) break;
  }
  if (delivered < 0) {
    int error = errno;
    return posix::Watched(posix::FileOperation::Read, error,
                          posix::DosErrorFromErrno(error));
  }
  *count = static_cast<uint16_t>(delivered);
  if (posix::watcher != nullptr) posix::watcher->Delivered(buffer, *count);
  return 0;
}

ErrorNumber PlatformCloseFile(FileHandle handle) {
  posix::ServiceSignals();
  // On Linux the descriptor is released even when close reports EINTR, and a
  // second close could hit a descriptor opened meanwhile: never retry.
  if (close(handle) != 0 && errno != EINTR) {
    int error = errno;
    return posix::Watched(posix::FileOperation::Close, error,
                          posix::DosErrorFromErrno(error));
  }
  return 0;
}
