// The file services on CreateFile, ReadFile and CloseHandle.
#include "platform/file.h"

#include <errno.h>

#include "platform/windows/break_events.h"
#include "platform/windows/error_map.h"
#include "platform/windows/file_watch.h"
#include "platform/windows/handles.h"

namespace {

constexpr ErrorNumber InvalidHandle = 6;

// Not owned: WatchFiles keeps just the pointer, so a watcher must live until another one or
// nullptr replaces it.
windows::FileWatcher* watcher = nullptr;

// Tells the watcher of a failure; gives `error`.
ErrorNumber Watched(windows::FileOperation operation, ErrorNumber error) {
  // Success passes through silently, and the number comes back unchanged, so a service can return
  // straight through this call.
  if (error != 0 && watcher != nullptr) {
    watcher->Failed(operation, windows::ErrnoOfDosError(error));
  }
  return error;
}

}  // namespace

namespace windows {

void WatchFiles(FileWatcher* newWatcher) { watcher = newWatcher; }

// Works from the DOS number, so causes already merged there stay merged: a bad drive gives 3 and
// so ENOENT.
int ErrnoOfDosError(ErrorNumber error) {
  switch (error) {
    case 2:
    case 3:
      return ENOENT;
    case 4:
      return EMFILE;
    case 5:
      return EACCES;
    case 6:
      return EBADF;
    case 8:
      return ENOMEM;
    default:
      return EIO;
  }
}

}  // namespace windows

ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle) {
  windows::ServiceBreakEvents();
  // Called before the outcome is known, so the watcher hears of opens that then fail too.
  if (watcher != nullptr) watcher->BeforeOpen();
  return Watched(windows::FileOperation::Open,
                 windows::OpenInSlot(name, handle));
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  windows::ServiceBreakEvents();
  if (capacity > MaxFileReadSize) capacity = MaxFileReadSize;
  *count = 0;
  HANDLE file = windows::HandleOf(handle);
  if (file == INVALID_HANDLE_VALUE) {
    return Watched(windows::FileOperation::Read, InvalidHandle);
  }
  DWORD delivered = 0;
  if (!ReadFile(file, buffer, capacity, &delivered, nullptr)) {
    // Fetched at once, before another Windows call can replace the thread's last error.
    DWORD error = GetLastError();
    // The writer of a pipe closed it: the end of the file, as on DOS.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return Watched(windows::FileOperation::Read,
                   windows::DosErrorFromWindows(error));
  }
  *count = static_cast<uint16_t>(delivered);
  // At the end of the file the read succeeds with 0 bytes: the caller gets a count of 0 and no
  // error, and the watcher is not called.
  if (watcher != nullptr && delivered > 0) watcher->Delivered(buffer, *count);
  return 0;
}

ErrorNumber PlatformCloseFile(FileHandle handle) {
  windows::ServiceBreakEvents();
  HANDLE file = windows::HandleOf(handle);
  if (file == INVALID_HANDLE_VALUE) {
    return Watched(windows::FileOperation::Close, InvalidHandle);
  }
  // The slot is freed before the close, which uses the copy in `file`; a failed close therefore
  // doesn't keep the slot taken.
  windows::ForgetHandle(handle);
  if (!CloseHandle(file)) {
    return Watched(windows::FileOperation::Close,
                   windows::DosErrorFromWindows(GetLastError()));
  }
  return 0;
}
