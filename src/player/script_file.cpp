/*
 * Opens, rewinds and closes the one global script file. OpenScript must come first, because it
 * binds the name that RewindScript reopens.
 */
#include "player/script_file.h"

ShortString ScriptName;
TextFile ScriptFile;

ErrorNumber OpenScript() {
  BindTextFile(&ScriptFile, &ScriptName);
  return OpenTextFile(&ScriptFile);
}

ErrorNumber RewindScript() {
  ErrorNumber closeError = CloseTextFile(&ScriptFile);
  ErrorNumber openError = OpenTextFile(&ScriptFile);
  return openError != 0 ? openError : closeError;
}

ErrorNumber CloseScript() { return CloseTextFile(&ScriptFile); }
