/*
 * Takes at most one key code per poll and turns ESC into a stop request. A key without a character
 * arrives as two codes, 0 and then its scan code, with PendingScanCode holding the second one
 * between the calls.
 */
#include "platform/keyboard.h"
#include "stop/stop_requests.h"

const char StopFileName[] = "STPSND.ELE";
bool StopRequested;
uint8_t PendingScanCode;

void PollKeyboard() {
  if (!KeyAvailable()) return;
  if (ReadKeyCode() == EscapeCode) StopRequested = true;
}

bool KeyAvailable() { return PendingScanCode != 0 || PlatformKeyAvailable(); }

uint8_t ReadKeyCode() {
  uint8_t code = 0;
  if (PendingScanCode != 0) {
    code = PendingScanCode;
    PendingScanCode = 0;
  } else {
    KeyEntry entry = PlatformReadKey();
    if (entry.CharacterCode != 0) {
      code = entry.CharacterCode;
    } else if (entry.ScanCode != 0) {
      PendingScanCode = entry.ScanCode;
    } else {
      code = BreakKeyCode;
    }
  }
  // Runs on every path, after the code is taken, so a pending break is acted on before the caller
  // gets the code.
  HandlePendingBreak();
  return code;
}

void ZeroStopState() {
  StopRequested = false;
  PendingScanCode = 0;
  BreakPending = 0;
}
