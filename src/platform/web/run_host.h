// What the web platform's services act on: one run of the core in the page,
// which the program built on this platform (the studio, tools/studio) hosts.
// The services hand it the speaker's changes, the waits, the keyboard polls,
// the error report and the end; the file services are the Linux platform's
// (platform/posix/file.h), on emscripten's in-memory files.
#pragma once

#include <stdint.h>

#include "platform/types.h"

namespace web {

// The script the core reads: the page writes the editor's bytes there, and
// the core opens it at the start and again at every rewind.
constexpr const char* ScriptPath = "script.ra";

class RunHost {
 public:
  virtual ~RunHost() = default;
  // The pitch from the run's current sample on (0: silence).
  virtual void SetDivisor(uint16_t divisor) = 0;
  virtual void Wait(uint16_t milliseconds) = 0;
  // The core looks for a key here.
  virtual void KeyboardPolled() = 0;
  virtual void NoteReport(const uint8_t* text, uint8_t length) = 0;
  // The core has ended: the run ends, not the page.
  [[noreturn]] virtual void EndRun(ExitStatus status) = 0;
};

// The host of every later service call; set before the core starts.
void HostRuns(RunHost* host);
RunHost& Host();

}  // namespace web
