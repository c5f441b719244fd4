// The command tail, rebuilt from the argument vector.
#pragma once

#include "platform/types.h"

namespace posix {

// The longest command tail DOS passes to a program.
enum { CommandTailCapacity = 127 };

// Keeps argv for PlatformCommandTail; called by main before StartProgram.
void KeepCommandArguments(int argc, const char* const* argv);

// Joins argv[1] to argv[argc - 1] with single spaces, cut to 127
// characters.
void JoinCommandTail(int argc, const char* const* argv, ShortString* tail);

}  // namespace posix
