#include "sound/execute_command.h"

#include "script/line_fields.h"
#include "script/short_string.h"
#include "sound/speaker.h"
#include "sound/wait.h"

void ExecuteCommand() {
  if (TextEquals(&CommandText, "WAIT")) {
    WaitMilliseconds(CommandDuration(FirstNumber));
  }
  if (TextEquals(&CommandText, "TONE")) {
    StartTone(static_cast<uint16_t>(static_cast<uint32_t>(FirstNumber)));
    WaitMilliseconds(CommandDuration(SecondNumber));
  }
}
