// The file services on CreateFile, ReadFile and CloseHandle.
#include "platform/file.h"

#include "platform/windows/break_events.h"
#include "platform/windows/error_map.h"
#include "platform/windows/handles.h"

namespace {

constexpr ErrorNumber InvalidHandle = 6;

}  // namespace

ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle) {
  windows::ServiceBreakEvents();
  return windows::OpenInSlot(name, handle);
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  windows::ServiceBreakEvents();
  if (capacity > MaxFileReadSize) capacity = MaxFileReadSize;
  *count = 0;
  HANDLE file = windows::HandleOf(handle);
  if (file == INVALID_HANDLE_VALUE) return InvalidHandle;
  DWORD delivered = 0;
  if (!ReadFile(file, buffer, capacity, &delivered, nullptr)) {
    DWORD error = GetLastError();
    // The writer of a pipe closed it: the end of the file, as on DOS.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return windows::DosErrorFromWindows(error);
  }
  *count = static_cast<uint16_t>(delivered);
  return 0;
}

ErrorNumber PlatformCloseFile(FileHandle handle) {
  windows::ServiceBreakEvents();
  HANDLE file = windows::HandleOf(handle);
  if (file == INVALID_HANDLE_VALUE) return InvalidHandle;
  windows::ForgetHandle(handle);
  if (!CloseHandle(file)) return windows::DosErrorFromWindows(GetLastError());
  return 0;
}
