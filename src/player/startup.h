// Start-up of the player: the process layer, the console layer, then the
// main routine.  The platform's entry point calls StartProgram
// (platform/core_calls.h).
#pragma once

// Process layer: zeroes every global, saves the handlers the program
// replaces and installs its own.
void StartProcessLayer();

// Console layer: video-mode check, the attribute under the cursor, the break
// state cleared, the wait calibrated, the break key's handler installed.
void StartConsoleLayer();
