// The render's length, found before anything is written: the same core runs
// over the same script on the render's clock, in a process of its own
// (forked on Linux; on Windows this program once more, with the same
// command line), without synthesis or output.  Waits cost nothing there, so the
// run takes only the time of reading the script, and it stops one sample beyond
// what a WAV file holds.
#pragma once

#include <string>

#include "render_options.h"

namespace render {

// False with `message` set when the render asked for is longer than a WAV
// file holds.  True when it fits, and also when its length cannot be found
// first: a script that is not a regular file (a FIFO, a device) is read
// once only, and a script that fails, or gives bytes without a wait,
// fails the same way in the render itself, which says why.  The render
// re-reads the script at each pass, so a script that grows in between
// still meets the WAV writer's own limit.
bool RenderFitsWav(const std::string& script, const RenderOptions& options,
                   std::string* message);

// In the process RenderFitsWav starts on Windows: runs the timing-only run
// over `script` and ends without returning.  Elsewhere, and in the render
// itself, it does nothing.
void ServeLengthCheck(const std::string& script, const RenderOptions& options);

}  // namespace render
