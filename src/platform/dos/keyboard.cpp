// Keyboard services on a PC: the BIOS queue through interrupt 16h and the
// break key through interrupt 1Bh.
#include "platform/keyboard.h"

#include "platform/dos/interrupt_entries.h"
#include "platform/dos/saved_vector.h"

namespace {

enum : uint8_t { BreakKeyVector = 0x1B };
enum : uint16_t { ReadKeystroke = 0x0000, KeystrokeStatus = 0x0100 };

dos::SavedVector breakKey;

}  // namespace

bool PlatformKeyAvailable() {
  uint16_t ax = KeystrokeStatus;
  bool empty;
  asm volatile("int $0x16" : "=@ccz"(empty), "+a"(ax) : : "memory");
  return !empty;
}

KeyEntry PlatformReadKey() {
  uint16_t ax = ReadKeystroke;
  asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
  return KeyEntry{static_cast<uint8_t>(ax), static_cast<uint8_t>(ax >> 8)};
}

// The BIOS itself queues the entry with both codes 0 before it raises
// interrupt 1Bh; the handler only sets BreakPending.
void PlatformInstallKeyboard() {
  dos::InstallHandler(&breakKey, BreakKeyVector, BreakKeyEntry);
}

void PlatformRestoreKeyboard() { dos::RestoreHandler(&breakKey); }
