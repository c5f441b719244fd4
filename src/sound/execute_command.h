// The command step: what a line of the script does.
#pragma once

// "WAIT n" waits n x 10 ms.  "TONE f n" sets the pitch to f Hz (its low 16
// bits), then waits n x 10 ms.  Any other command does nothing.  Acts on
// CommandText, FirstNumber and SecondNumber; cannot fail.
void ExecuteCommand();
