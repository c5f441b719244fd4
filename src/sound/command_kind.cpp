/*
 * Maps a command word to its kind by comparing it with each known word in turn.
 */
#include "sound/command_kind.h"

#include "script/short_string.h"

CommandKind CommandOf(const ShortString* commandText) {
  if (TextEquals(commandText, "WAIT")) return WaitCommand;
  if (TextEquals(commandText, "TONE")) return ToneCommand;
  return NoCommand;
}
