// Which command a line gives: the dispatch of the command step, apart from
// what the commands do.
#pragma once

#include "platform/types.h"

enum CommandKind { NoCommand, WaitCommand, ToneCommand };

// "WAIT" and "TONE", exactly and in upper case; any other text is no
// command.
CommandKind CommandOf(const ShortString* commandText);
