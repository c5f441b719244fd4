/*
 * Gives a test the controls of a simulated machine and runs the player on it. Most setters only
 * store something in the one World, where it stays without effect until a service call or a wait
 * looks at it; PressBreakKey also calls into the core at once. Run ends when StartProgram returns
 * or PlatformExit jumps back, and hands over a copy of the record. It clears neither counts nor
 * records, so two runs without Reset between them add up.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>

#include "platform/core_calls.h"
#include "platform/fake/fake_state.h"

namespace fake {

// The World outlives each test, so every setting is put back by hand: a field added to World needs
// a line here too, or its value leaks into the next test. EndJump is left alone because Run fills
// it before StartProgram.
void Reset() {
  World& w = TheWorld();
  w.CommandTail.clear();
  w.Files.clear();
  w.Handles.clear();
  w.NextHandle = 5;
  w.CallCounts.clear();
  w.Faults.clear();
  w.FailingCall = 0;
  w.FailingError = 0;
  w.ReadLimit = 0;
  w.Schedule.clear();
  w.Keys.clear();
  w.SystemBreakRaised = false;
  w.NextCallActions.clear();
  w.MaxPasses = 10000;
  w.NowMs = 0;
  w.Ended = false;
  w.Result = RunResult();
}

void SetCommandTail(const std::string& tail) { TheWorld().CommandTail = tail; }

void SetFile(const std::string& name, const std::string& content) {
  TheWorld().Files[name] = FakeFile{content, false};
}

void SetDirectory(const std::string& name) {
  TheWorld().Files[name] = FakeFile{"", true};
}

void DeleteFile(const std::string& name) { TheWorld().Files.erase(name); }

bool FileIsOpen(const std::string& name) {
  for (const auto& entry : TheWorld().Handles) {
    if (entry.second.Name == name) return true;
  }
  return false;
}

// Faults for different counts or kinds can be armed side by side; a second one for the same pair
// replaces the first.
void FailNth(Operation kind, int nth, ErrorNumber error) {
  TheWorld().Faults[{kind, nth}] = error;
}

void FailCall(int n, ErrorNumber error) {
  TheWorld().FailingCall = n;
  TheWorld().FailingError = error;
}

void LimitReads(uint16_t bytes) { TheWorld().ReadLimit = bytes; }

// The order of scheduling matters only for equal times, where the action added first runs first.
void At(uint64_t timeMs, std::function<void()> action) {
  TheWorld().Schedule.push_back(Scheduled{timeMs, std::move(action)});
}

void PressKey(uint8_t character, uint8_t scan) {
  TheWorld().Keys.push_back(KeyEntry{character, scan});
}

void PressBreakKey() {
  OnBreakKey();
  PressKey(0, 0);
}

void RaiseSystemBreak() { TheWorld().SystemBreakRaised = true; }

void OnNextCall(Operation kind, std::function<void()> action) {
  TheWorld().NextCallActions[kind] = std::move(action);
}

void SetMaxPasses(uint64_t passes) { TheWorld().MaxPasses = passes; }

const RunResult& Current() { return TheWorld().Result; }

std::string Lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

RunResult Run() {
  World& w = TheWorld();
  // Without this, a second run's file calls would be logged as made after the end.
  w.Ended = false;
  // PlatformExit jumps back here.  The core holds no objects with
  // destructors, so leaving its frames this way loses nothing.
  if (setjmp(w.EndJump) == 0) StartProgram();
  return w.Result;
}

}  // namespace fake
