#include "platform/windows/console_keys.h"

#include "platform/posix/key_queue.h"
#include "platform/windows/break_events.h"

namespace windows {

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
DWORD foundMode = 0;
bool modeChanged = false;
posix::KeyQueue queue;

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

// A pressed key as the BIOS queues it: its character, else 0 and its scan
// code.  ESC is ESC whether the console gives its character or not.
void Queue(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown || ShiftKey(key.wVirtualKeyCode)) return;
  KeyEntry entry;
  entry.ScanCode = static_cast<uint8_t>(key.wVirtualScanCode);
  entry.CharacterCode = static_cast<uint8_t>(key.uChar.AsciiChar);
  // Alt with a key gives its scan code alone, as the BIOS gives it.
  if (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) {
    entry.CharacterCode = 0;
  }
  if (key.wVirtualKeyCode == VK_ESCAPE) {
    entry = {Escape, EscapeScanCode};
  }
  if (entry.CharacterCode == 0 && entry.ScanCode == 0) return;
  for (WORD count = 0; count < (key.wRepeatCount > 0 ? key.wRepeatCount : 1);
       ++count) {
    queue.Push(entry);
  }
}

}  // namespace

void OpenConsoleKeys() {
  input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  if (!GetConsoleMode(input, &foundMode)) {
    CloseHandle(input);
    input = INVALID_HANDLE_VALUE;
    return;
  }
  // Single keys as they are pressed, without echo, as from a PC's
  // keyboard; Ctrl-C as the control event.  (Wine's console on a terminal
  // reads the terminal's keys one by one only then.)
  DWORD keyMode = (foundMode | ENABLE_PROCESSED_INPUT) &
                  ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  if (keyMode != foundMode) modeChanged = SetConsoleMode(input, keyMode);
}

void CloseConsoleKeys() {
  if (input == INVALID_HANDLE_VALUE) return;
  if (modeChanged) SetConsoleMode(input, foundMode);
  CloseHandle(input);
  input = INVALID_HANDLE_VALUE;
}

void TakeConsoleKeys() {
  while (TakeBreakKeyEntry()) queue.Push({0, 0});
  if (input == INVALID_HANDLE_VALUE) return;
  // A look at the handle first: Wine's console on a terminal reads the
  // terminal's bytes into key events when the handle is waited on.
  WaitForSingleObject(input, 0);
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0) {
      return;
    }
    INPUT_RECORD records[16];
    DWORD read = 0;
    if (!ReadConsoleInputA(input, records, 16, &read) || read == 0) return;
    for (DWORD index = 0; index < read; ++index) {
      if (records[index].EventType == KEY_EVENT) {
        Queue(records[index].Event.KeyEvent);
      }
    }
  }
}

bool KeysQueued() { return !queue.Empty(); }

bool EscapeQueuedFirst() {
  return !queue.Empty() && queue.Front().CharacterCode == Escape;
}

KeyEntry TakeQueuedKey() { return queue.Pop(); }

void DropQueuedKeys() {
  while (!queue.Empty()) queue.Pop();
}

void AwaitConsoleInput(DWORD milliseconds) {
  if (input == INVALID_HANDLE_VALUE) {
    Sleep(milliseconds);
    return;
  }
  HANDLE handles[2] = {input, SystemBreakEvent()};
  WaitForMultipleObjects(2, handles, FALSE, milliseconds);
}

}  // namespace windows
