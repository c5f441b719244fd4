#include "player/end_program.h"

#include "platform/core_calls.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "player/error_report.h"

// Segment 0001 and one offset per check, in pass order; the man page lists
// them.
const ErrorLocation OpenLocation = {0x0001, 0x0001};
const ErrorLocation ReadLocation = {0x0001, 0x0002};
const ErrorLocation EndTestLocation = {0x0001, 0x0003};
const ErrorLocation ReopenLocation = {0x0001, 0x0004};
const ErrorLocation CloseLocation = {0x0001, 0x0005};

void CheckFileError(ErrorNumber error, const ErrorLocation* location) {
  if (error != 0) EndProgram(static_cast<ExitStatus>(error), location);
}

namespace {

// Closing the console output is where a break that is still pending is
// acted on; HandlePendingBreak enters EndProgram anew and never returns.
void CloseConsole() { HandlePendingBreak(); }

}  // namespace

void EndProgram(ExitStatus status, const ErrorLocation* location) {
  CloseConsole();
  PlatformRestoreKeyboard();
  PlatformRestoreProcessHandlers();
  if (location != nullptr) WriteErrorReport(status, location);
  PlatformExit(status);
}
