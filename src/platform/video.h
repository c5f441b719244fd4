// Video services: the screen the break path writes to.
#pragma once

#include "platform/types.h"

// Switches to 80x25 colour text when the display is in a graphics mode and
// takes the colour attribute under the cursor.  Writes no text.
void PlatformPrepareVideo();

// Writes `length` characters at the cursor, straight to the screen (never to
// standard output), with the attribute taken by PlatformPrepareVideo.
// CR moves to the first column, LF one line down, scrolling on the last.
void PlatformWriteScreen(const uint8_t* text, uint8_t length);
