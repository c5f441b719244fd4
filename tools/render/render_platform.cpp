// The render platform: a virtual clock that renders the wait instead of
// sleeping, a speaker that sets the synth's pitch at the current sample, no
// keyboard and no screen.  The file services are in render_files.cpp.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "render_run.h"

namespace {

render::RenderSession& Session() { return *render::CurrentRun()->session; }

std::string DescribeFailure(ExitStatus status) {
  const render::FileFailure& failure = render::LastFileFailure();
  const std::string& script = render::CurrentRun()->script;
  if (failure.operation == nullptr) {
    return script + ": the player stopped with error " + std::to_string(status);
  }
  const std::string reason = std::strerror(failure.error);
  const std::string operation = failure.operation;
  if (operation == "reopen") {
    return "cannot reopen " + script + " for pass " +
           std::to_string(Session().PassesDone() + 1) + ": " + reason;
  }
  return "cannot " + operation + " " + script + ": " + reason;
}

}  // namespace

void PlatformCalibrateWait() {}

void PlatformWaitMilliseconds(uint16_t milliseconds) {
  if (Session().Wait(milliseconds)) render::FinishRender();
}

void PlatformOpenSpeaker() {}

void PlatformSpeakerOn(uint16_t divisor) { Session().SetDivisor(divisor); }

void PlatformSpeakerOff() { Session().SetDivisor(0); }

void PlatformCommandTail(ShortString* tail) {
  const std::string& script = render::CurrentRun()->script;
  std::size_t length = script.size() < 127 ? script.size() : 127;
  std::memcpy(tail->Text, script.data(), length);
  tail->Length = static_cast<uint8_t>(length);
}

void PlatformInstallProcessHandlers() {}

void PlatformRestoreProcessHandlers() {}

// The core's report names the check by number; the message on standard
// error names the file and the system's reason instead.
void PlatformWriteReport(const uint8_t*, uint8_t) {}

// The core ends here only on an error (the render's own ends are in the
// wait and the reopen), or on an orderly stop, which has nothing to stop.
void PlatformExit(ExitStatus status) {
  if (status == 0) render::FinishRender();
  render::FailRender(DescribeFailure(status));
}

bool PlatformKeyAvailable() { return false; }

// The core reads a key only when one is available, which never happens.
KeyEntry PlatformReadKey() { std::abort(); }

void PlatformInstallKeyboard() {}

void PlatformRestoreKeyboard() {}

void PlatformPrepareVideo() {}

void PlatformWriteScreen(const uint8_t*, uint8_t) {}
