/*
 * Writes a null-terminated line to standard error in one call, adding no line end, and does
 * nothing when there is no such handle.
 */
#include "platform/windows/standard_error.h"

#include <windows.h>

#include <cstring>

namespace windows {

void SayOnStandardError(const char* line) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(error, line, static_cast<DWORD>(std::strlen(line)), &written,
            nullptr);
}

}  // namespace windows
