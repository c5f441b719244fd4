// The tone script's name from the command line.
#pragma once

#include "platform/types.h"

// The first argument of the command tail, or empty.  Codes 0 to 32 separate
// arguments; there is no quoting.
void FirstArgument(ShortString* argument);

// The first argument, or "page.ra" when there is none.
void ChooseScriptName(ShortString* name);
