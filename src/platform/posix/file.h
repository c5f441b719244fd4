// What the Linux file services offer beyond platform/file.h: the open they
// share with the probe, and a watcher through which a program built on them
// adds what it needs (the render counts its passes at each open, the checker
// records and limits the bytes, both give the system's reason in their own
// messages).  The player sets no watcher.
#pragma once

#include <stdint.h>

#include "platform/types.h"

namespace posix {

enum class FileOperation { Open, Read, Close };

class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  // Before every PlatformOpenFile (not the probe's open).
  virtual void BeforeOpen() {}
  // How many of `capacity` bytes the read may deliver now; 0 delivers
  // nothing, as at the end of the file.
  virtual uint16_t ReadAllowance(FileHandle, uint16_t capacity) {
    return capacity;
  }
  // The bytes a read delivered.
  virtual void Delivered(const uint8_t*, uint16_t) {}
  // A service failed with the errno value `error`; a directory refused at
  // the open gives EISDIR.
  virtual void Failed(FileOperation, int) {}
};

// The watcher of every later file service call, or nullptr for none.
void WatchFiles(FileWatcher* watcher);

// Opens `name` read-only with `extraFlags` added to open(2)'s, refusing a
// directory with 5 as DOS does.
ErrorNumber OpenReadOnly(const char* name, int extraFlags, FileHandle* handle);

// OpenReadOnly without acting on the signals first.  For the stop-file
// probe, which never waits and comes once a line right after a service
// point (the key poll after the line before, or the script's open): a
// signal in between is acted on at the next one, a line that takes no time
// later at most, and a second look here would double what a line that takes
// no time costs in system calls.
ErrorNumber OpenReadOnlyAtOnce(const char* name, int extraFlags,
                               FileHandle* handle);

}  // namespace posix
