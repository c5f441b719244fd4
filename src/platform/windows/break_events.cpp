/*
 * Turns control events, which arrive on another thread, into atomics and a Win32 event that the
 * player's thread reads. A key press raises a count that TakeBreakKeyEntry lowers one at a time; a
 * system break sets a flag for ServiceBreakEvents to act on.
 */
#include "platform/windows/break_events.h"

#include <atomic>

#include "platform/core_calls.h"

namespace windows {

namespace {

std::atomic<int> breakKeyEntries{0};
std::atomic<bool> breakKeyCame{false};
std::atomic<bool> systemBreak{false};
HANDLE systemBreakEvent = nullptr;

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      OnBreakKey();
      breakKeyCame.store(true);
      breakKeyEntries.fetch_add(1);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The flag goes first, so that a thread woken by the event finds it set.
      systemBreak.store(true);
      SetEvent(systemBreakEvent);
      // Windows ends the process once the handler returns: the player's
      // thread ends it first, with the break's status.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallBreakEvents() {
  if (systemBreakEvent == nullptr) {
    systemBreakEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void RemoveBreakEvents() { SetConsoleCtrlHandler(OnControlEvent, FALSE); }

void ServiceBreakEvents() {
  if (systemBreak.load()) OnSystemBreak();
}

HANDLE SystemBreakEvent() { return systemBreakEvent; }

bool TakeBreakKeyEntry() {
  // A failed exchange reloads the count, so a press added meanwhile is kept; at 0 nothing is taken
  // and the count stays 0.
  int entries = breakKeyEntries.load();
  while (entries > 0 &&
         !breakKeyEntries.compare_exchange_weak(entries, entries - 1)) {
  }
  return entries > 0;
}

bool BreakKeyCame() { return breakKeyCame.load(); }

bool SystemBreakCame() { return systemBreak.load(); }

}  // namespace windows
