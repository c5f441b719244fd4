#include "platform/windows/console_keys.h"

#include "platform/posix/key_queue.h"
#include "platform/windows/break_events.h"
#include "platform/windows/key_entry.h"

namespace windows {

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
DWORD foundMode = 0;
bool modeChanged = false;
posix::KeyQueue queue;

constexpr uint8_t Escape = 27;

// A pressed key, as often as the console repeated it.
void Queue(const KEY_EVENT_RECORD& key) {
  KeyEntry entry;
  if (!KeyEntryOf(key, &entry)) return;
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
    // Only the events that are there: Wine's console counts a lone ESC
    // from its terminal before it has told it from a key sequence, and a
    // read would wait until it has.
    INPUT_RECORD records[16];
    DWORD there = 0;
    if (!PeekConsoleInputA(input, records, 16, &there) || there == 0) {
      return;
    }
    DWORD read = 0;
    if (!ReadConsoleInputA(input, records, there, &read) || read == 0) return;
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
