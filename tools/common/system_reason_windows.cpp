/*
 * Fetches the system's text for an error code and trims it to a bare phrase.
 */
#include "system_reason_windows.h"

#include <windows.h>

namespace tools {

std::string SystemReason(unsigned long code) {
  char text[512] = "";
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == '.' || text[length - 1] == ' ')) {
    text[--length] = '\0';
  }
  // Nothing is left when the lookup failed or all was trimmed: code 5 then reads "error 5".
  return length > 0 ? text : "error " + std::to_string(code);
}

}  // namespace tools
