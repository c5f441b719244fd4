/*
 * Stands in for the process and the screen: it feeds the player its command tail and gathers
 * report text, screen text, exit status and end time in the World's result. PlatformExit finishes
 * a run by jumping back into Run, so it may be called only while Run is still active.
 */
#include "platform/fake/fake_state.h"
#include "platform/process.h"
#include "platform/video.h"

using fake::TheWorld;

void PlatformCommandTail(ShortString* tail) {
  const std::string& text = TheWorld().CommandTail;
  tail->Length = 0;
  for (char c : text) {
    // A longer tail is cut without an error: of 130 characters the first 127 are kept.
    if (tail->Length == 127) break;
    tail->Text[tail->Length++] = static_cast<uint8_t>(c);
  }
}

void PlatformInstallProcessHandlers() {
  TheWorld().Result.HandlersRestored = false;
}

void PlatformRestoreProcessHandlers() {
  TheWorld().Result.HandlersRestored = true;
}

void PlatformWriteReport(const uint8_t* text, uint8_t length) {
  TheWorld().Result.Report.append(reinterpret_cast<const char*>(text), length);
}

void PlatformExit(ExitStatus status) {
  fake::World& w = TheWorld();
  w.Result.Status = status;
  w.Result.EndTimeMs = w.NowMs;
  w.Ended = true;
  // The jump never returns, so whatever the test is to see must be stored before it.
  std::longjmp(w.EndJump, 1);
}

void PlatformPrepareVideo() {}

void PlatformWriteScreen(const uint8_t* text, uint8_t length) {
  TheWorld().Result.Screen.append(reinterpret_cast<const char*>(text), length);
}
