/*
 * Ends the program when a break is pending: clears the flag, drains the key queue, shows the mark
 * and exits with BreakExitStatus.
 */
#include "platform/keyboard.h"
#include "platform/video.h"
#include "player/end_program.h"
#include "stop/stop_requests.h"

volatile uint8_t BreakPending;

// There is no terminating zero, so sizeof is exactly the length to write.
const uint8_t BreakMark[4] = {'^', 'C', '\r', '\n'};

void HandlePendingBreak() {
  if (BreakPending == 0) return;
  BreakPending = 0;
  while (PlatformKeyAvailable()) PlatformReadKey();
  PlatformWriteScreen(BreakMark, sizeof BreakMark);
  EndProgram(BreakExitStatus, nullptr);
}
