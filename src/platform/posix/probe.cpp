// The stop-file probe on the file services' open.
#include "platform/probe.h"

#include <fcntl.h>

#include "platform/posix/file.h"
#include "platform/posix/stop_probe_name.h"

// O_NONBLOCK makes the open of a FIFO without a writer, or of a slow device,
// return at once; the probe only opens and closes, so the mode never matters
// for a read.  The signals are acted on at the key poll just before.
ErrorNumber PlatformOpenProbe(const char* name, FileHandle* handle) {
  posix::NoteStopProbe(name);
  return posix::OpenReadOnlyAtOnce(name, O_NONBLOCK, handle);
}
