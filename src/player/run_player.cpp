/*
 * Opens the script and loops: look for the stop file, test the stop flag, play one line, poll the
 * keyboard. A file error or a handled break ends the program from inside the loop, so the code
 * after it runs only on a stop request.
 */
#include "player/run_player.h"

#include "platform/core_calls.h"
#include "player/command_line.h"
#include "player/end_program.h"
#include "player/script_file.h"
#include "script/line_fields.h"
#include "script/script_reader.h"
#include "script/short_string.h"
#include "sound/execute_command.h"
#include "sound/speaker.h"
#include "stop/stop_requests.h"

namespace {

// One line of the script, and the rewind after its last line.
void PlayOneLine() {
  CheckFileError(ReadScriptLine(&ScriptFile, &ScriptLine), &ReadLocation);
  CutLineFields();
  ExecuteCommand();
  bool atEnd = false;
  CheckFileError(EndOfScript(&ScriptFile, &atEnd), &EndTestLocation);
  if (atEnd) CheckFileError(RewindScript(), &ReopenLocation);
}

bool StopFileFound() {
  ShortString name;
  AssignText(&name, StopFileName);
  return FileExists(&name);
}

}  // namespace

void RunPlayer() {
  ChooseScriptName(&ScriptName);
  StopRequested = false;
  CheckFileError(OpenScript(), &OpenLocation);
  for (;;) {
    if (StopFileFound()) break;
    if (StopRequested) break;
    PlayOneLine();
    if (PollKeyboard()) HandlePendingBreak();
  }
  // Silence comes first, because a failing close ends the program in the check below.
  StopTone();
  CheckFileError(CloseScript(), &CloseLocation);
  EndProgram(OrderlyExitStatus, nullptr);
}
