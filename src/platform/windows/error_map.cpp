/*
 * Maps a Windows error code to a DOS number in two steps: a switch for the codes with a number of
 * their own, then an offset for the run of device errors. What neither step catches becomes the
 * general failure.
 */
#include "platform/windows/error_map.h"

namespace windows {

namespace {

// DOS's critical error codes start with "write-protected" (0), where
// Windows' device errors start with ERROR_WRITE_PROTECT.
constexpr ErrorNumber GeneralFailure = DeviceErrorBase + 12;

}  // namespace

ErrorNumber DosErrorFromWindows(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return 3;
    case ERROR_TOO_MANY_OPEN_FILES:
      return 4;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return 5;
    case ERROR_INVALID_HANDLE:
      return 6;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return 8;
    default:
      break;
  }
  // ERROR_NOT_READY is 21 and ERROR_WRITE_PROTECT 19, so it gives DeviceErrorBase + 2; the last of
  // the run, 31, gives + 12, the same number as GeneralFailure.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
    return static_cast<ErrorNumber>(DeviceErrorBase +
                                    (error - ERROR_WRITE_PROTECT));
  }
  return GeneralFailure;
}

}  // namespace windows
