// The stop-file probe: the file can be opened for reading, on the same open
// as the script's (a directory of that name fails).
#include "platform/probe.h"

#include "platform/windows/handles.h"
#include "platform/windows/stop_file.h"

namespace {

constexpr ErrorNumber TooManyOpenFiles = 4;

}  // namespace

ErrorNumber PlatformOpenProbe(const char* name, FileHandle* handle) {
  windows::NoteStopFileName(name);
  HANDLE file;
  ErrorNumber error = windows::OpenForReading(name, &file);
  if (error != 0) return error;
  FileHandle slot = windows::KeepHandle(file);
  if (slot < 0) {
    CloseHandle(file);
    return TooManyOpenFiles;
  }
  *handle = slot;
  return 0;
}
