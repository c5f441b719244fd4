#include "platform/posix/errno_map.h"

#include <errno.h>

namespace posix {

namespace {

// The DOS device error codes 2 "drive not ready" and 12 "general failure".
constexpr ErrorNumber DriveNotReady = DeviceErrorBase + 2;
constexpr ErrorNumber GeneralFailure = DeviceErrorBase + 12;

}  // namespace

ErrorNumber DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return DriveNotReady;
    default:  // EIO and whatever else a device or file system reports.
      return GeneralFailure;
  }
}

}  // namespace posix
