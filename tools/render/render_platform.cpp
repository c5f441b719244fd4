// The render platform: a virtual clock that renders the wait instead of
// sleeping, a speaker that sets the synth's pitch at the current sample, no
// stop file, no keyboard and no screen.  The script is read through the
// file services of the system's platform (Linux's or Windows'), watched
// here.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/probe.h"
#include "platform/process.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "render_run.h"

#if defined(_WIN32)
#include "platform/windows/file_watch.h"
namespace files = windows;
#else
#include "platform/posix/file.h"
namespace files = posix;
#endif

namespace {

constexpr ErrorNumber FileNotFound = 2;

render::RenderSession& Session() { return *render::CurrentRun()->session; }

// Every open is of the script, the first and then one at the end of each
// pass: the place where the render ends after its last pass.
class PassWatcher : public files::FileWatcher {
 public:
  void BeforeOpen() override {
    if (Session().ScriptOpened()) render::FinishRender();
  }

  void Delivered(const uint8_t*, uint16_t count) override {
    if (Session().ScriptRead(count)) {
      render::FailRender(render::ShownScript() + ": " +
                         std::to_string(render::DefaultTimelessBytes) +
                         " bytes read without a wait (a line that never "
                         "ends, or no WAIT or TONE that takes time): the "
                         "render would never end");
    }
  }

  void Failed(files::FileOperation operation, int error) override {
    render::NoteFileFailure(Name(operation), error);
  }

 private:
  static const char* Name(files::FileOperation operation) {
    switch (operation) {
      case files::FileOperation::Open:
        return Session().PassesDone() == 0 ? "open" : "reopen";
      case files::FileOperation::Read:
        return "read";
      case files::FileOperation::Close:
        return "close";
    }
    return "use";
  }
};

PassWatcher passWatcher;

std::string DescribeFailure(ExitStatus status) {
  const render::FileFailure& failure = render::LastFileFailure();
  const std::string script = render::ShownScript();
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

// First thing at start-up, before the script's first open.
void PlatformInstallProcessHandlers() { files::WatchFiles(&passWatcher); }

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

// The stop file is never there: the render ends by its own limits.
ErrorNumber PlatformOpenProbe(const char*, FileHandle*) { return FileNotFound; }

bool PlatformKeyAvailable() { return false; }

// The core reads a key only when one is available, which never happens.
KeyEntry PlatformReadKey() { std::abort(); }

void PlatformInstallKeyboard() {}

void PlatformRestoreKeyboard() {}

void PlatformPrepareVideo() {}

void PlatformWriteScreen(const uint8_t*, uint8_t) {}
