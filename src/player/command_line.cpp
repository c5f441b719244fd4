/*
 * Takes the script's name from the platform's command tail: the first run of characters above code
 * 32, or the default name when the tail holds no such run.
 */
#include "player/command_line.h"

#include "platform/process.h"
#include "script/short_string.h"

const char DefaultScriptName[] = "page.ra";

namespace {
// The code is unsigned, so 128 to 255 belong to a name.
bool IsSeparator(uint8_t c) { return c <= 32; }
}  // namespace

void FirstArgumentOf(const ShortString* tail, ShortString* argument) {
  uint16_t i = 0;
  while (i < tail->Length && IsSeparator(tail->Text[i])) i++;
  argument->Length = 0;
  while (i < tail->Length && !IsSeparator(tail->Text[i])) {
    AppendCharacter(argument, tail->Text[i++]);
  }
}

void ScriptNameFrom(const ShortString* tail, ShortString* name) {
  FirstArgumentOf(tail, name);
  if (name->Length == 0) AssignText(name, DefaultScriptName);
}

void ChooseScriptName(ShortString* name) {
  ShortString tail;
  PlatformCommandTail(&tail);
  ScriptNameFrom(&tail, name);
}
