// How the engine wakes an output's thread: changes wait for a rewrite, or
// the first write that awaited the script may go ahead.  Each system gives
// its own (an eventfd on Linux, which the outputs poll beside the device).
#pragma once

namespace live {

class ChangeSignal {
 public:
  // Any thread, cheap: the output's wait ends.  Raised again before it is
  // taken, it wakes the output once.
  virtual void Raise() = 0;
  // The output's thread, woken: the next Raise wakes it again.
  virtual void Take() = 0;

 protected:
  ~ChangeSignal() = default;
};

}  // namespace live
