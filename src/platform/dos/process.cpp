// Process services on DOS: the command tail in the program segment prefix,
// the hooks of interrupts 23h and 24h, the report through function 06h and
// the end through function 4Ch.
#include "platform/process.h"

#include "platform/core_calls.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/interrupt_entries.h"
#include "platform/dos/saved_vector.h"

// Placed at offset 80h of the segment by the linker script: the length byte,
// then the text, ended by a CR that the length does not count.
extern "C" const uint8_t ProgramCommandTail[128];

namespace {

enum : uint8_t { SystemBreakVector = 0x23, DeviceErrorVector = 0x24 };
enum : uint16_t { DirectConsoleOutput = 0x0600, EndProcess = 0x4C00 };
enum { CommandTailCapacity = 127 };

dos::SavedVector systemBreak;
dos::SavedVector deviceError;

}  // namespace

void PlatformCommandTail(ShortString* tail) {
  uint8_t length = ProgramCommandTail[0];
  if (length > CommandTailCapacity) length = CommandTailCapacity;
  for (uint8_t i = 0; i < length; i++)
    tail->Text[i] = ProgramCommandTail[1 + i];
  tail->Length = length;
}

void PlatformInstallProcessHandlers() {
  dos::InstallHandler(&systemBreak, SystemBreakVector, SystemBreakEntry);
  dos::InstallHandler(&deviceError, DeviceErrorVector, DeviceErrorEntry);
}

void PlatformRestoreProcessHandlers() {
  dos::RestoreHandler(&deviceError);
  dos::RestoreHandler(&systemBreak);
}

void PlatformWriteReport(const uint8_t* text, uint8_t length) {
  for (uint8_t i = 0; i < length; i++) {
    dos::Registers r = {DirectConsoleOutput, 0, 0, text[i]};
    dos::CallDos(&r);
  }
}

void PlatformExit(ExitStatus status) {
  dos::Registers r = {static_cast<uint16_t>(EndProcess | status), 0, 0, 0};
  dos::CallDos(&r);
  __builtin_unreachable();
}

void SystemBreakFromInterrupt() { OnSystemBreak(); }
