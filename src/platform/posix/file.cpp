// The file services on open(2), read(2) and close(2), for Linux and for
// the browser's in-memory files alike.
//
// Each service first acts on the signals that came (file_wait.h: the system
// break ends the process there); the one call that may wait (a read from a
// FIFO or a pipe, also for a FIFO's first writer) waits where a caught
// signal ends it, and is then retried.
#include "platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>

#include "platform/posix/errno_map.h"
#include "platform/posix/file.h"
#include "platform/posix/file_wait.h"

namespace posix {

namespace {

FileWatcher* watcher = nullptr;

// The errno value of the last failed open, for the watcher.
int openFailure = 0;

// The open descriptors of regular files, whose read is never worth a poll
// first: poll takes a regular file as always readable.  A script's refill
// then costs the read alone.
std::bitset<1024> regularFiles;

bool Regular(FileHandle handle) {
  return handle >= 0 && static_cast<size_t>(handle) < regularFiles.size() &&
         regularFiles[handle];
}

void NoteKind(int descriptor, bool regular) {
  if (descriptor >= 0 && static_cast<size_t>(descriptor) < regularFiles.size())
    regularFiles[descriptor] = regular;
}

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
    return FileAccessDenied;
  }
  NoteKind(descriptor, S_ISREG(status.st_mode));
  return 0;
}

// Never waits: O_NONBLOCK makes the open of a FIFO without a writer (or of
// a slow device) return at once, and is then cleared, so a FIFO's reader
// waits for its writer in the read's ppoll, which a break that came before
// still ends.  A blocking open could not be entered with the signals let in
// atomically.
int OpenWithoutWaiting(const char* name, int flags) {
  int descriptor = open(name, flags | O_NONBLOCK);
  if (descriptor >= 0 && !(flags & O_NONBLOCK)) {
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  }
  return descriptor;
}

ErrorNumber Watched(FileOperation operation, int error, ErrorNumber number) {
  if (watcher != nullptr) watcher->Failed(operation, error);
  return number;
}

}  // namespace

void WatchFiles(FileWatcher* fileWatcher) { watcher = fileWatcher; }

ErrorNumber OpenReadOnly(const char* name, int extraFlags, FileHandle* handle) {
  ServiceBeforeFileCall();
  return OpenReadOnlyAtOnce(name, extraFlags, handle);
}

ErrorNumber OpenReadOnlyAtOnce(const char* name, int extraFlags,
                               FileHandle* handle) {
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
  if (capacity > MaxFileReadSize) capacity = MaxFileReadSize;
  if (posix::watcher != nullptr) {
    capacity = posix::watcher->ReadAllowance(handle, capacity);
  }
  *count = 0;
  if (capacity == 0) return 0;
  ssize_t delivered;
  for (;;) {
    posix::ServiceBeforeFileCall();
    if (!posix::Regular(handle) && !posix::AwaitReadable(handle)) continue;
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
  posix::ServiceBeforeFileCall();
  posix::NoteKind(handle, false);
  // On Linux the descriptor is released even when close reports EINTR, and a
  // second close could hit a descriptor opened meanwhile: never retry.
  if (close(handle) != 0 && errno != EINTR) {
    int error = errno;
    return posix::Watched(posix::FileOperation::Close, error,
                          posix::DosErrorFromErrno(error));
  }
  return 0;
}
