// How the player's thread waits for room in the engine's ring: the clock it
// reads and a short pause while the output takes changes.  The engine uses
// the steady clock and a real sleep unless it is given another (the test
// bench's clock, which runs the output while the player pauses).
#pragma once

#include <cstdint>

namespace live {

class PlayerWait {
 public:
  // The player's monotonic time in ns, on the clock the outputs' `now` is
  // read from.
  virtual int64_t Now() = 0;
  // A fraction of a millisecond, during which the output may take changes.
  virtual void Pause() = 0;

 protected:
  ~PlayerWait() = default;
};

}  // namespace live
