// The player's file handles: small numbers for the Windows handles of the
// files it holds open, so that a handle fits the core's 32-bit FileHandle
// whatever a HANDLE's width.
#pragma once

#include <windows.h>

#include "platform/types.h"

namespace windows {

// A slot for `handle`, or -1 when every slot is taken (the caller closes
// the handle and reports too many open files).
FileHandle KeepHandle(HANDLE handle);

// The Windows handle of a slot, or INVALID_HANDLE_VALUE for one not in use.
HANDLE HandleOf(FileHandle slot);

// Frees the slot (the caller has closed its handle).
void ForgetHandle(FileHandle slot);

// Opens an existing file by name for reading, sharing it with readers,
// writers and deleters (the script may be edited, replaced or removed by
// another program while it plays, as on DOS); a directory fails with
// ERROR_ACCESS_DENIED.  Gives the DOS error number.
ErrorNumber OpenForReading(const char* name, HANDLE* handle);

// The same, kept in a slot: the file services' and the probe's open.
ErrorNumber OpenInSlot(const char* name, FileHandle* slot);

}  // namespace windows
