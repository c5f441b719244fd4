// The page has no text screen: the break path never runs there.
#include "platform/video.h"

void PlatformPrepareVideo() {}

void PlatformWriteScreen(const uint8_t*, uint8_t) {}
