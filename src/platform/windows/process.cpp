// Process services: the report on standard output, the system's break and
// device errors, and the end of the process.
#include "platform/process.h"

#include <windows.h>

#include "platform/core_calls.h"
#include "platform/video.h"
#include "platform/windows/audio/sound_card.h"
#include "platform/windows/break_events.h"

namespace {

UINT foundErrorMode = 0;
bool restored = false;

// A break that came after the core's last look (while the sound drained, or
// the report waited for a full pipe) still ends the player as a break.  The
// core's path is over by now, so the mark is written here.  The control
// handler stays to the very end for this: without it Windows would end the
// process with its own status for Ctrl-C.
ExitStatus HonourLateBreak(ExitStatus status) {
  if (status == BreakExitStatus) return status;
  if (windows::BreakKeyCame()) {
    PlatformWriteScreen(BreakMark, sizeof BreakMark);
    return BreakExitStatus;
  }
  return windows::SystemBreakCame() ? ExitStatus{BreakExitStatus} : status;
}

}  // namespace

// A drive that is not ready fails its call at once, as the core's device
// error handler has it on DOS, instead of asking the user in a window.
void PlatformInstallProcessHandlers() {
  foundErrorMode = GetErrorMode();
  SetErrorMode(foundErrorMode | SEM_FAILCRITICALERRORS |
               SEM_NOOPENFILEERRORBOX);
  windows::InstallBreakEvents();
}

void PlatformRestoreProcessHandlers() {
  if (restored) return;
  restored = true;
  SetErrorMode(foundErrorMode);
}

void PlatformWriteReport(const uint8_t* text, uint8_t length) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  // One write, so that the line reaches a pipe in one piece.
  DWORD written = 0;
  WriteFile(output, text, length, &written, nullptr);
}

void PlatformExit(ExitStatus status) {
  windows::CloseSoundCardBeforeExit();
  ExitProcess(HonourLateBreak(status));
}
