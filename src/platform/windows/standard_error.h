// The one line the player may say on standard error: that nothing can sound.
#pragma once

namespace windows {

void SayOnStandardError(const char* line);

}  // namespace windows
