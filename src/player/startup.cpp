#include "player/startup.h"

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "player/script_file.h"
#include "script/line_fields.h"
#include "script/text_file.h"
#include "stop/stop_requests.h"

namespace {

// The process starts with every global zero; this makes it so again when
// the player is started more than once in one process (the unit tests).
void ZeroGlobals() {
  ScriptName.Length = 0;
  ShortString empty;
  empty.Length = 0;
  BindTextFile(&ScriptFile, &empty);
  ZeroLineFields();
  ZeroStopState();
}

}  // namespace

void StartProcessLayer() {
  ZeroGlobals();
  PlatformInstallProcessHandlers();
}

void StartConsoleLayer() {
  PlatformPrepareVideo();
  BreakPending = 0;
  PendingScanCode = 0;
  PlatformCalibrateWait();
  PlatformInstallKeyboard();
  PlatformOpenSpeaker();
}
