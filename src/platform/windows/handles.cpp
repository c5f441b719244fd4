/*
 * Keeps a fixed table of Windows handles whose index is the FileHandle the rest of the program
 * sees. OpenInSlot opens a file and stores it; HandleOf looks it up until ForgetHandle frees the
 * slot, which does not close the handle.
 */
#include "platform/windows/handles.h"

#include "platform/windows/error_map.h"

namespace windows {

namespace {

constexpr ErrorNumber TooManyOpenFiles = 4;

// The script and the probe's file at most, and room for more.
constexpr FileHandle SlotCount = 16;
HANDLE slots[SlotCount];
// Decides alone whether a slot counts: a freed slot still has its old HANDLE in `slots`.
bool used[SlotCount];

}  // namespace

FileHandle KeepHandle(HANDLE handle) {
  for (FileHandle slot = 0; slot < SlotCount; ++slot) {
    // The lowest free slot wins: with 0 and 2 taken, the next file gets 1.
    if (used[slot]) continue;
    used[slot] = true;
    slots[slot] = handle;
    return slot;
  }
  return -1;
}

HANDLE HandleOf(FileHandle slot) {
  if (slot < 0 || slot >= SlotCount || !used[slot]) return INVALID_HANDLE_VALUE;
  return slots[slot];
}

void ForgetHandle(FileHandle slot) {
  if (slot >= 0 && slot < SlotCount) used[slot] = false;
}

ErrorNumber OpenForReading(const char* name, HANDLE* handle) {
  *handle = CreateFileA(name, GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (*handle == INVALID_HANDLE_VALUE) {
    return DosErrorFromWindows(GetLastError());
  }
  return 0;
}

ErrorNumber OpenInSlot(const char* name, FileHandle* slot) {
  HANDLE file;
  ErrorNumber error = OpenForReading(name, &file);
  if (error != 0) return error;
  FileHandle kept = KeepHandle(file);
  if (kept < 0) {
    // Without a slot nobody else holds this handle, so it is closed here or it would leak.
    CloseHandle(file);
    return TooManyOpenFiles;
  }
  *slot = kept;
  return 0;
}

}  // namespace windows
