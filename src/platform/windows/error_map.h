// Windows' error codes as the DOS error numbers the player reports.
#pragma once

#include <windows.h>

#include "platform/types.h"

namespace windows {

// The DOS number of a failed file service's code (GetLastError).  Codes 2
// to 6 and 8 mean on Windows what they meant on DOS and stay; the device
// failures 19 to 31 (write-protected, not ready, CRC, general failure...)
// are the DOS critical errors 0 to 12 plus DeviceErrorBase, as DOS's own
// device-error handler gives them; a name that cannot be a path is a path
// not found; a file another program holds against readers is an access
// denied.  Whatever else a device or file system reports is a general
// failure.
ErrorNumber DosErrorFromWindows(DWORD error);

}  // namespace windows
