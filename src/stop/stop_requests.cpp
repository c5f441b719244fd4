/*
 * Collects the requests to stop: probes for a file by opening and closing it, polls for one key
 * code at a time, and takes a break that was flagged asynchronously. Nothing here ends the
 * program; callers act on the results. The key functions share PendingScanCode, so a key without a
 * character needs two ReadKeyCode calls.
 */
#include "stop/stop_requests.h"

#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/probe.h"
#include "script/short_string.h"
#include "script/text_file.h"

const char StopFileName[] = "STPSND.ELE";
bool StopRequested;
uint8_t PendingScanCode;
volatile uint8_t BreakPending;

bool FileExists(const ShortString* name) {
  // The same 79-character limit as the tone script's name.
  char terminated[TextFileNameCapacity];
  TerminatedCopy(terminated, TextFileNameCapacity, name);
  FileHandle handle = 0;
  if (PlatformOpenProbe(terminated, &handle) != 0) return false;
  return PlatformCloseFile(handle) == 0;
}

bool PollKeyboard() {
  if (!KeyAvailable()) return false;
  // Scan codes are compared as well: a key with character 0 and scan code 27 gives 0 on one poll
  // and counts as ESC on the next.
  if (ReadKeyCode() == EscapeCode) StopRequested = true;
  return true;
}

bool KeyAvailable() { return PendingScanCode != 0 || PlatformKeyAvailable(); }

uint8_t ReadKeyCode() {
  if (PendingScanCode != 0) {
    const uint8_t code = PendingScanCode;
    PendingScanCode = 0;
    return code;
  }
  KeyEntry entry = PlatformReadKey();
  if (entry.CharacterCode != 0) return entry.CharacterCode;
  if (entry.ScanCode == 0) return BreakKeyCode;
  PendingScanCode = entry.ScanCode;
  return 0;
}

bool TakePendingBreak() {
  if (BreakPending == 0) return false;
  // Cleared before the queue is drained, so a break that arrives during the drain stays pending
  // for the next call.
  BreakPending = 0;
  while (PlatformKeyAvailable()) PlatformReadKey();
  return true;
}

void ZeroStopState() {
  StopRequested = false;
  PendingScanCode = 0;
  BreakPending = 0;
}
