// The stop-file probe on the file services' open.
#include "platform/probe.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/errno_map.h"
#include "platform/posix/file.h"
#include "platform/posix/stop_probe_name.h"

// The file is nearly always missing: a failed stat costs little more than
// the name's lookup, a failed open sets up an open file besides, and an open
// fails wherever stat finds nothing (the same lookup, the same error).  A
// name stat finds is then opened, so that a directory, a FIFO or a file
// that may not be read is judged by the open, as DOS judges the stop file.
// O_NONBLOCK makes the open of a FIFO without a writer, or of a slow
// device, return at once; the probe only opens and closes, so the mode
// never matters for a read.  The signals are acted on at the key poll just
// before.
ErrorNumber PlatformOpenProbe(const char* name, FileHandle* handle) {
  posix::NoteStopProbe(name);
  struct stat status;
  if (stat(name, &status) != 0) return posix::DosErrorFromErrno(errno);
  return posix::OpenReadOnlyAtOnce(name, O_NONBLOCK, handle);
}
