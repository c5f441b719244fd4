/*
 * Connects the platform's calls to the player. Both layers start before the player runs; a break
 * noted by OnBreakKey waits for HandlePendingBreak, while OnSystemBreak ends the program at once.
 */
#include "platform/core_calls.h"

#include "platform/video.h"
#include "player/end_program.h"
#include "player/run_player.h"
#include "player/startup.h"
#include "stop/stop_requests.h"

// No terminating zero, so sizeof gives exactly the bytes to write.
const uint8_t BreakMark[4] = {'^', 'C', '\r', '\n'};

void StartProgram() {
  StartProcessLayer();
  StartConsoleLayer();
  RunPlayer();
}

void OnBreakKey() { BreakPending = 1; }

void HandlePendingBreak() {
  if (!TakePendingBreak()) return;
  PlatformWriteScreen(BreakMark, sizeof BreakMark);
  EndProgram(BreakExitStatus, nullptr);
}

void OnSystemBreak() { EndProgram(BreakExitStatus, nullptr); }

ErrorNumber OnDeviceError(uint8_t deviceErrorCode) {
  return static_cast<ErrorNumber>(DeviceErrorBase + deviceErrorCode);
}
