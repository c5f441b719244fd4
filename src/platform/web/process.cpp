// The web process services: the command tail names the script the page
// wrote, and the end of the core ends the run, not the page.
#include "platform/process.h"

#include <cstring>

#include "platform/web/run_host.h"

void PlatformCommandTail(ShortString* tail) {
  const std::size_t length = std::strlen(web::ScriptPath);
  std::memcpy(tail->Text, web::ScriptPath, length);
  tail->Length = static_cast<uint8_t>(length);
}

void PlatformInstallProcessHandlers() {}

void PlatformRestoreProcessHandlers() {}

void PlatformWriteReport(const uint8_t* text, uint8_t length) {
  web::Host().NoteReport(text, length);
}

void PlatformExit(ExitStatus status) { web::Host().EndRun(status); }
