// The fake platform of the unit tests: files in memory that a test can edit,
// delete or make fail, a clock that advances only when the player waits, a
// speaker that records what it was asked, a key queue, and a run harness
// that starts the player and catches its end.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/types.h"

namespace fake {

enum class Operation { Open, Read, Close, Probe };

// What the speaker was asked, and when.  Divisor 0 means off.
struct SpeakerEvent {
  uint64_t TimeMs;
  uint16_t Divisor;
  bool operator==(const SpeakerEvent& other) const {
    return TimeMs == other.TimeMs && Divisor == other.Divisor;
  }
};

// How a failed expectation shows a speaker event.
inline void PrintTo(const SpeakerEvent& e, std::ostream* os) {
  *os << "{" << e.TimeMs << " ms, " << (e.Divisor ? "" : "off ") << e.Divisor
      << "}";
}

// One call the player made into the fake, for tests of call order.
struct Call {
  Operation Kind;
  std::string Name;  // the file name of an open or probe
  uint16_t Size;     // the request size of a read
  ErrorNumber Result;
  uint16_t Delivered = 0;  // the bytes a read delivered
  size_t WaitsBefore = 0;  // how many waits the player had made by then
};

struct RunResult {
  int Status = -1;  // -1: the run did not end (see MaxPasses)
  std::string Report;
  std::string Screen;
  std::vector<SpeakerEvent> Speaker;
  std::vector<Call> Calls;
  std::vector<uint16_t> Waits;
  uint64_t EndTimeMs = 0;
  bool HandlersRestored = false;
  // The call FailCall named was made (and failed).
  bool FaultHit = false;
};

// Empties every file, queue and record, and sets the clock to 0.
void Reset();

void SetCommandTail(const std::string& tail);
void SetFile(const std::string& name, const std::string& content);
void SetDirectory(const std::string& name);
void DeleteFile(const std::string& name);
bool FileIsOpen(const std::string& name);

// Makes the `nth` call (from 1, counted from the start of the run) of
// `kind` fail with `error`.
void FailNth(Operation kind, int nth, ErrorNumber error);

// Makes call `n` (from 1, counting every file operation of the run, of any
// kind) fail with `error`: the countdown that walks a fault through a run.
void FailCall(int n, ErrorNumber error);

// Makes every read request deliver at most `bytes` (0: no limit), to split
// the script at chosen places.
void LimitReads(uint16_t bytes);

// Runs `action` when the clock reaches `timeMs` during a wait.
void At(uint64_t timeMs, std::function<void()> action);

// Queues a key entry.
void PressKey(uint8_t character, uint8_t scan);
// Sets BreakPending and queues the entry with both codes 0, as a PC does.
void PressBreakKey();
// The operating system's break signal, raised in the next file service call.
void RaiseSystemBreak();

// Runs `action` at the start of the next call of `kind`.
void OnNextCall(Operation kind, std::function<void()> action);

// A run stops by itself when it has made this many probes: the probe after
// them finds a stop file (0 means never; the default is 10,000).
void SetMaxPasses(uint64_t passes);

// What has been recorded so far, also outside a run.
const RunResult& Current();

// Starts the player and returns when it ends.
RunResult Run();

// Convenience for scripts: "TONE 440 50|WAIT 10" with "|" standing for CR LF.
std::string Lines(const std::string& text);

}  // namespace fake
