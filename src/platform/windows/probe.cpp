// The stop-file probe: the file can be opened for reading, on the same open
// as the script's (a directory of that name fails).
#include "platform/probe.h"

#include "platform/windows/handles.h"
#include "platform/windows/stop_file.h"

ErrorNumber PlatformOpenProbe(const char* name, FileHandle* handle) {
  windows::NoteStopFileName(name);
  return windows::OpenInSlot(name, handle);
}
