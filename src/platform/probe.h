// The stop-file probe: whether a file of a name is there, without reading it.
// Apart from the file services, so that a program built on them may look for
// the stop file its own way (the render never finds one).
#pragma once

#include "platform/types.h"

// Opens the file for the stop-file probe: like PlatformOpenFile, but a FIFO
// or a device of that name never blocks the caller.  A directory fails.  The
// caller closes the handle with PlatformCloseFile.
ErrorNumber PlatformOpenProbe(const char* name, FileHandle* handle);
