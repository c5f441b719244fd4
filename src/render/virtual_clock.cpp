#include "render/virtual_clock.h"

namespace render {

int64_t SampleAtMilliseconds(uint64_t milliseconds, uint32_t rate) {
  // Half up; 64 bits hold any run shorter than about 6,000 years.
  return static_cast<int64_t>((milliseconds * rate + 500) / 1000);
}

int64_t VirtualClock::Wait(uint16_t milliseconds) {
  milliseconds_ += milliseconds;
  return SampleAtMilliseconds(milliseconds_, rate_);
}

bool VirtualClock::ScriptOpened() {
  if (++opens_ == 1) return false;
  const bool tookNoTime = milliseconds_ == millisecondsAtPassStart_;
  millisecondsAtPassStart_ = milliseconds_;
  return tookNoTime;
}

}  // namespace render
