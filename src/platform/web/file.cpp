// The web file services, on emscripten's in-memory file system, where the
// page writes the editor's bytes.  They keep the Linux services' watcher
// (platform/posix/file.h), through which the checker records the bytes
// read and the play counts its rewinds, and their error numbers.
#include "platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/errno_map.h"
#include "platform/posix/file.h"

namespace posix {

namespace {

// The most a single read delivers, as on DOS with the core's buffer.
constexpr uint16_t MaxReadSize = 128;
constexpr ErrorNumber AccessDenied = 5;

FileWatcher* watcher = nullptr;

ErrorNumber Failed(FileOperation operation, int error, ErrorNumber number) {
  if (watcher != nullptr) watcher->Failed(operation, error);
  return number;
}

ErrorNumber Failed(FileOperation operation, int error) {
  return Failed(operation, error, DosErrorFromErrno(error));
}

}  // namespace

void WatchFiles(FileWatcher* fileWatcher) { watcher = fileWatcher; }

FileWatcher* Watcher() { return watcher; }

}  // namespace posix

ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle) {
  using posix::FileOperation;
  if (posix::Watcher() != nullptr) posix::Watcher()->BeforeOpen();
  const int descriptor = open(name, O_RDONLY);
  if (descriptor < 0) return posix::Failed(FileOperation::Open, errno);
  struct stat status;
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(descriptor);
    return posix::Failed(FileOperation::Open, EISDIR, posix::AccessDenied);
  }
  *handle = descriptor;
  return 0;
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  if (capacity > posix::MaxReadSize) capacity = posix::MaxReadSize;
  if (posix::Watcher() != nullptr) {
    capacity = posix::Watcher()->ReadAllowance(handle, capacity);
  }
  *count = 0;
  if (capacity == 0) return 0;
  const ssize_t delivered = read(handle, buffer, capacity);
  if (delivered < 0) return posix::Failed(posix::FileOperation::Read, errno);
  *count = static_cast<uint16_t>(delivered);
  if (posix::Watcher() != nullptr) {
    posix::Watcher()->Delivered(buffer, *count);
  }
  return 0;
}

ErrorNumber PlatformCloseFile(FileHandle handle) {
  if (close(handle) != 0) {
    return posix::Failed(posix::FileOperation::Close, errno);
  }
  return 0;
}
