// File services: open an existing file read-only, read, close.  The
// stop-file probe is in platform/probe.h.
//
// Every call gives an ErrorNumber: 0 on success, otherwise the DOS-style code
// of the failure (2 not found, 3 path not found, 4 too many open files,
// 5 access denied, 6 invalid handle, DeviceErrorBase (150) + device error
// code).  No code has 0 in its low 8 bits, because the low 8 bits become the
// exit status.
#pragma once

#include "platform/types.h"

// Opens the file named by the zero-terminated `name` for reading, in the
// default sharing mode.  A directory fails here with 5.  The name is passed to
// the system unchanged.
ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle);

// Reads up to `capacity` bytes (at most 128) into `buffer`.  `*count` is the
// number delivered; 0 means the end of the file.  An interrupted read is
// completed, never reported.
ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count);

ErrorNumber PlatformCloseFile(FileHandle handle);
