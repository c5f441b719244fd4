// The wait: a sleep on a high-resolution waitable timer until the chained
// deadline (the previous one plus the line's length, so that nothing adds
// up over hours), on the steady clock the sound engine times its changes
// by.  Only the system's break cuts it short.
#include "platform/clock.h"

#include <windows.h>
// timeBeginPeriod, after windows.h.
#include <timeapi.h>

#include "live/time_units.h"
#include "platform/posix/wait_chain.h"
#include "platform/windows/audio/sound_card.h"
#include "platform/windows/break_events.h"
#include "platform/windows/clock.h"
#include "platform/windows/late_stop.h"

namespace {

using live::NanosecondsPerMillisecond;

// Windows 10's high-resolution timer wakes within a fraction of a
// millisecond; an ordinary one at the system's timer tick, which the
// player asks to be 1 ms.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

HANDLE timer = nullptr;
bool hasDeadline = false;
int64_t lastDeadline = 0;

void CreateTimer() {
  timer = CreateWaitableTimerExW(nullptr, nullptr,
                                 CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                 TIMER_ALL_ACCESS);
  if (timer != nullptr) return;
  timeBeginPeriod(1);
  timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

// Sleeps to the absolute deadline, however early the timer fires.
void SleepUntilDeadline(int64_t deadline) {
  for (;;) {
    int64_t left = deadline - live::SteadyNanoseconds();
    if (left <= 0) return;
    windows::SoundCardCaughtUp();
    LARGE_INTEGER due;
    due.QuadPart = -((left + 99) / 100);  // Relative, in 100 ns.
    if (timer == nullptr ||
        !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      Sleep(static_cast<DWORD>(left / NanosecondsPerMillisecond + 1));
    } else {
      HANDLE handles[2] = {timer, windows::SystemBreakEvent()};
      WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    }
    windows::ServiceBreakEvents();
  }
}

}  // namespace

namespace windows {

int64_t CurrentChainStart() {
  return posix::ChainStart(hasDeadline, lastDeadline,
                           live::SteadyNanoseconds());
}

}  // namespace windows

// Nothing to measure; the chain starts afresh, so the first wait begins at
// its call.
void PlatformCalibrateWait() {
  if (timer == nullptr) CreateTimer();
  hasDeadline = false;
}

void PlatformWaitMilliseconds(uint16_t milliseconds) {
  windows::ServiceBreakEvents();
  int64_t start = windows::CurrentChainStart();
  if (milliseconds > 0) start = windows::SoundCardTimeMoves(start);
  int64_t deadline = start + milliseconds * NanosecondsPerMillisecond;
  int64_t look = milliseconds > 0 ? windows::LateStopLook(start, deadline) : 0;
  if (look != 0 && look < deadline) {
    SleepUntilDeadline(look);
    windows::LookForLateStop(start);
  }
  SleepUntilDeadline(deadline);
  lastDeadline = deadline;
  hasDeadline = true;
}
