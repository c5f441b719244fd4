// The browser's file services read emscripten's in-memory files, which
// never wait, in a page that has no signals.
#include "platform/posix/file_wait.h"

namespace posix {

void ServiceBeforeFileCall() {}

bool AwaitReadable(FileHandle) { return true; }

}  // namespace posix
