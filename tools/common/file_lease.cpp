#include "file_lease.h"

#include <fcntl.h>
#include <signal.h>

namespace tools {

FileLease::~FileLease() { Release(); }

bool FileLease::Take(int descriptor) {
  Release();
  // A lease broken by another program's open is told by a signal, SIGIO
  // unless said otherwise, which would end the process: SIGURG is ignored
  // unless handled.  Held() asks the lease itself instead.
  if (fcntl(descriptor, F_SETSIG, SIGURG) != 0) return false;
  if (fcntl(descriptor, F_SETLEASE, F_RDLCK) != 0) return false;
  descriptor_ = descriptor;
  return true;
}

bool FileLease::Held() const {
  return descriptor_ >= 0 && fcntl(descriptor_, F_GETLEASE) == F_RDLCK;
}

void FileLease::Release() {
  if (descriptor_ >= 0) fcntl(descriptor_, F_SETLEASE, F_UNLCK);
  descriptor_ = -1;
}

}  // namespace tools
