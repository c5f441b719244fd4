// What the Windows file services offer a program built on them beyond
// platform/file.h, as the Linux ones do (platform/posix/file.h): a watcher
// that sees the bytes each read delivers and the reason of a failure, as the
// errno value the C library would give.  The checker records the bytes and
// says the reason in its own messages; the player sets no watcher.
#pragma once

#include <stdint.h>

#include "platform/types.h"

namespace windows {

enum class FileOperation { Open, Read, Close };

class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  // Before each open (the render ends at the reopen after its last pass).
  virtual void BeforeOpen() {}
  // The bytes a read delivered.
  virtual void Delivered(const uint8_t*, uint16_t) {}
  // A service failed with the errno value `error`.
  virtual void Failed(FileOperation, int) {}
};

// The watcher of every later file service call, or nullptr for none.
void WatchFiles(FileWatcher* watcher);

// The errno value of a DOS error number, for the watcher's messages: not
// found and path not found ENOENT, access denied EACCES, ...; a device's
// failure EIO.
int ErrnoOfDosError(ErrorNumber error);

}  // namespace windows
