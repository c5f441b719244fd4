#include "platform/core_calls.h"

#include "player/end_program.h"
#include "player/run_player.h"
#include "player/startup.h"
#include "stop/stop_requests.h"

void StartProgram() {
  StartProcessLayer();
  StartConsoleLayer();
  RunPlayer();
}

void OnBreakKey() { BreakPending = 1; }

void OnSystemBreak() { EndProgram(BreakExitStatus, nullptr); }

ErrorNumber OnDeviceError(uint8_t deviceErrorCode) {
  return static_cast<ErrorNumber>(DeviceErrorBase + deviceErrorCode);
}
