// The file services' watcher of the platform the checker is built on: the
// Linux one's (platform/posix/file.h) or the Windows one's, which have the
// same shape.
#pragma once

#ifdef _WIN32
#include "platform/windows/file_watch.h"
namespace check {
namespace files = windows;
}
#else
#include "platform/posix/file.h"
namespace check {
namespace files = posix;
}
#endif
