// The tone script's name from the command line.
#pragma once

#include "platform/types.h"

// The first argument of `tail`, or empty.  Codes 0 to 32 separate
// arguments; there is no quoting.
void FirstArgumentOf(const ShortString* tail, ShortString* argument);

// The script played when the command line names none: "page.ra".
extern const char DefaultScriptName[];

// The first argument of `tail`, or DefaultScriptName when there is none.  The
// open keeps its first 79 characters (script/text_file.h).
void ScriptNameFrom(const ShortString* tail, ShortString* name);

// ScriptNameFrom the platform's command tail.
void ChooseScriptName(ShortString* name);
