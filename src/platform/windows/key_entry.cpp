/*
 * Reduces a console key event to a character and a scan code, turning away the events that queue
 * nothing.
 */
#include "platform/windows/key_entry.h"

namespace windows {

namespace {

constexpr uint8_t Escape = 27;
constexpr uint8_t EscapeScanCode = 1;

// Keys that a PC's keyboard buffer never receives on their own.
bool ShiftKey(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool KeyEntryOf(const KEY_EVENT_RECORD& key, KeyEntry* entry) {
  if (!key.bKeyDown || ShiftKey(key.wVirtualKeyCode)) return false;
  // Sets both codes itself, since the console may leave the character 0.
  if (key.wVirtualKeyCode == VK_ESCAPE) {
    *entry = {Escape, EscapeScanCode};
    return true;
  }
  entry->ScanCode = static_cast<uint8_t>(key.wVirtualScanCode);
  entry->CharacterCode = static_cast<uint8_t>(key.uChar.AsciiChar);
  // Alt with A arrives as 'a' and 0x1e and leaves as 0 and 0x1e.
  if (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) {
    entry->CharacterCode = 0;
  }
  return entry->CharacterCode != 0 || entry->ScanCode != 0;
}

}  // namespace windows
