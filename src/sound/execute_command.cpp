/*
 * Carries out one parsed line: the shared CommandText picks the command, and the shared numbers go
 * through the pitch and duration conversions to the speaker and the wait.
 */
#include "sound/execute_command.h"

#include "script/line_fields.h"
#include "sound/command_kind.h"
#include "sound/duration.h"
#include "sound/pitch.h"
#include "sound/speaker.h"
#include "sound/wait.h"

void ExecuteCommand() {
  switch (CommandOf(&CommandText)) {
    case WaitCommand:
      WaitMilliseconds(CommandDuration(FirstNumber));
      break;
    case ToneCommand:
      // Nothing stops the tone after the wait, so it sounds on into the following lines.
      StartTone(ToneFrequency(FirstNumber));
      WaitMilliseconds(CommandDuration(SecondNumber));
      break;
    case NoCommand:
      break;
  }
}
