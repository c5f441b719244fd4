// The tone script's name and its file.
#pragma once

#include "platform/types.h"
#include "script/text_file.h"

extern ShortString ScriptName;
extern TextFile ScriptFile;

// Binds ScriptFile to the first 79 characters of ScriptName and opens it.
ErrorNumber OpenScript();

// Closes ScriptFile and opens it again by its stored name; the open is tried
// even when the close failed.  The open's error wins over the close's.
ErrorNumber RewindScript();

ErrorNumber CloseScript();
