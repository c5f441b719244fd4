// The clock of a run that renders instead of sleeping: the script's waits
// as a running total of milliseconds from the start, and the sample each
// wait ends at.  The wait that brings the total to t ms ends at sample
// round(t * rate / 1000).  Rounding the total, not each wait, keeps every
// change within half a sample of its exact time however long the run.
// tonescript-render's render session and the studio's play both keep time
// by it.
#pragma once

#include <cstdint>

namespace render {

// The sample a running total of `milliseconds` ends at.
int64_t SampleAtMilliseconds(uint64_t milliseconds, uint32_t rate);

class VirtualClock {
 public:
  explicit VirtualClock(uint32_t rate) : rate_(rate) {}

  // Moves the clock on by a wait; gives the sample where the wait ends.
  int64_t Wait(uint16_t milliseconds);

  // Called at every open of the script: the first starts the first pass,
  // each further one ends a pass.  True when it ends a pass that took no
  // time, after which more passes would never move the clock on.
  bool ScriptOpened();

  // How often the script has been opened, and the passes that has ended.
  uint32_t Opens() const { return opens_; }
  uint32_t PassesDone() const { return opens_ > 0 ? opens_ - 1 : 0; }
  // The milliseconds of every wait so far.
  uint64_t Milliseconds() const { return milliseconds_; }

 private:
  uint32_t rate_;
  uint64_t milliseconds_ = 0;
  uint64_t millisecondsAtPassStart_ = 0;
  uint32_t opens_ = 0;
};

}  // namespace render
