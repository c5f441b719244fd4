// A clock that advances only when the player waits, running the actions a
// test scheduled for the moments it passes.
#include <algorithm>

#include "platform/clock.h"
#include "platform/fake/fake_state.h"

using fake::TheWorld;

void PlatformCalibrateWait() {}

void PlatformWaitMilliseconds(uint16_t milliseconds) {
  fake::World& w = TheWorld();
  w.Result.Waits.push_back(milliseconds);
  const uint64_t end = w.NowMs + milliseconds;
  for (;;) {
    auto next = std::min_element(
        w.Schedule.begin(), w.Schedule.end(),
        [](const auto& a, const auto& b) { return a.TimeMs < b.TimeMs; });
    if (next == w.Schedule.end() || next->TimeMs > end) break;
    w.NowMs = std::max(w.NowMs, next->TimeMs);
    auto action = std::move(next->Action);
    w.Schedule.erase(next);
    action();
  }
  w.NowMs = end;
}
