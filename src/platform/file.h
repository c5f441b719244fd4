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

// The most a single read delivers: the core's buffer, as DOS reads it.
constexpr uint16_t MaxFileReadSize = 128;

// The code of a refused access, also of a directory opened as a file.
constexpr ErrorNumber FileAccessDenied = 5;

// Opens the file named by the zero-terminated `name` for reading, in the
// default sharing mode.  A directory fails here with FileAccessDenied.  The
// name is passed to the system unchanged.
ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle);

// Reads up to `capacity` bytes (at most MaxFileReadSize) into `buffer`.
// `*count` is the number delivered; 0 means the end of the file.  An
// interrupted read is completed, never reported.
ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count);

ErrorNumber PlatformCloseFile(FileHandle handle);
