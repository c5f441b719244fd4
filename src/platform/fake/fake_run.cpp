#include "platform/core_calls.h"
#include "platform/fake/fake_state.h"

namespace fake {

RunResult Run() {
  World& w = TheWorld();
  w.Ended = false;
  // PlatformExit jumps back here.  The core holds no objects with
  // destructors, so leaving its frames this way loses nothing.
  if (setjmp(w.EndJump) == 0) StartProgram();
  return w.Result;
}

}  // namespace fake
