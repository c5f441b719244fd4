// Video services on the console's screen buffer (CONOUT$), whatever
// standard output is redirected to.  A console is always text; the break
// path's "^C" takes the colour attribute found under the cursor at
// start-up, and the console's own attribute is put back after it.
#include "platform/video.h"

#include <windows.h>

namespace {

// DOS's blink bit, the console's bright background.
constexpr WORD BlinkBit = 0x80;

WORD attribute = 0;
bool attributeTaken = false;

HANDLE OpenScreen() {
  return CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

}  // namespace

void PlatformPrepareVideo() {
  HANDLE screen = OpenScreen();
  if (screen == INVALID_HANDLE_VALUE) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  WORD under = 0;
  DWORD read = 0;
  if (GetConsoleScreenBufferInfo(screen, &info) &&
      ReadConsoleOutputAttribute(screen, &under, 1, info.dwCursorPosition,
                                 &read) &&
      read == 1) {
    attribute = static_cast<WORD>(under & ~BlinkBit);
    attributeTaken = true;
  }
  CloseHandle(screen);
}

void PlatformWriteScreen(const uint8_t* text, uint8_t length) {
  HANDLE screen = OpenScreen();
  if (screen == INVALID_HANDLE_VALUE) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  bool recolour = attributeTaken && GetConsoleScreenBufferInfo(screen, &info);
  if (recolour) SetConsoleTextAttribute(screen, attribute);
  DWORD written = 0;
  WriteConsoleA(screen, text, length, &written, nullptr);
  if (recolour) SetConsoleTextAttribute(screen, info.wAttributes);
  CloseHandle(screen);
}
