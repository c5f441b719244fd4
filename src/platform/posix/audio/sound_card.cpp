#include "platform/posix/audio/sound_card.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/posix/audio/output_table.h"
#include "platform/posix/audio/sound_engine.h"
#include "platform/posix/clock.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/standard_error.h"

namespace posix {

namespace {

using std::chrono::milliseconds;

// How long the first line waits for an output, how long one attempt to
// reach a server may take, and how often a lost output is tried again.
constexpr milliseconds FirstOutputWait{500};
constexpr int64_t ConnectTimeout = 400 * NanosecondsPerMillisecond;
constexpr milliseconds RetryInterval{300};
// A stream whose callback has not run for this long has stalled: the
// server froze.
constexpr int64_t StallTimeout = 1000 * NanosecondsPerMillisecond;
// The longest the end of the process waits for the sound.
constexpr int64_t LongestDrain = 500 * NanosecondsPerMillisecond;
// A script that never sleeps nor moves on (a run of zero-length lines) has
// its stream started after this long all the same.
constexpr int64_t LongestHeadStartRun = 100 * NanosecondsPerMillisecond;
// The niceness of the player's thread once it plays on a sound card.
constexpr int TimingNice = -10;

SoundEngine* engine = nullptr;
std::mutex lock;
std::condition_variable changed;
bool attempted = false;  // The first attempt to open has ended.
// The output that sounds, set by the output's thread; nullptr while none.
std::atomic<const SoundOutput*> output{nullptr};
// What was tried before the sound card, for the line said when nothing
// can sound.
const char* triedBefore = nullptr;
int64_t openedAt = 0;  // When the first attempt began.
bool told = false;     // The line was said.
// When the player's thread started its script's head start; 0 once the
// stream it held was started.
int64_t headStartAt = 0;

// The first output of the table that opens.
const SoundOutput* Open() {
  SoundOutputList list = SoundOutputs();
  for (std::size_t index = 0; index < list.Count; ++index) {
    if (list.Outputs[index]->Open(engine, ConnectTimeout)) {
      return list.Outputs[index];
    }
  }
  return nullptr;
}

bool Works(const SoundOutput* current) {
  int64_t last = engine->LastCallback();
  return current->Works() &&
         (last == 0 || MonotonicNanoseconds() - last < StallTimeout);
}

// Once, when no output has opened within the first wait: one line naming
// every output tried, on the standard error the process was given.  The
// player goes on timing its script, and the output's thread on trying.
void TellNothingSounds() {
  if (told || MonotonicNanoseconds() - openedAt <
                  std::chrono::nanoseconds(FirstOutputWait).count()) {
    return;
  }
  told = true;
  std::string line = "tonescript: no sound: tried ";
  if (triedBefore != nullptr) line += std::string(triedBefore) + ", ";
  SoundOutputList list = SoundOutputs();
  for (std::size_t index = 0; index < list.Count; ++index) {
    if (index > 0) line += index + 1 == list.Count ? " and " : ", ";
    line += list.Outputs[index]->Name;
  }
  SayOnStandardError((line + "\n").c_str());
}

// How long the output's thread waits before it tries again: up to the end
// of the first wait, then the retry interval.
milliseconds NextTry() {
  int64_t left = std::chrono::nanoseconds(FirstOutputWait).count() -
                 (MonotonicNanoseconds() - openedAt);
  if (told || left <= 0) return RetryInterval;
  return std::min(RetryInterval,
                  milliseconds(left / NanosecondsPerMillisecond + 1));
}

void RunOutput() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    if (output.load() == nullptr) {
      guard.unlock();
      const SoundOutput* opened = Open();
      if (opened == nullptr) TellNothingSounds();
      guard.lock();
      output.store(opened);
      attempted = true;
      changed.notify_all();
      if (opened == nullptr) changed.wait_for(guard, NextTry());
      continue;
    }
    changed.wait_for(guard, RetryInterval);
    guard.unlock();
    const SoundOutput* current = output.load();
    bool works = Works(current);
    if (!works) current->Close();
    guard.lock();
    if (!works) output.store(nullptr);
  }
}

int64_t OutputLatency() {
  const SoundOutput* current = output.load();
  return current != nullptr ? current->Latency() : 0;
}

// A holding stream was released: an output that waits to be told takes
// its first buffer now.
void Kick() {
  const SoundOutput* current = output.load();
  if (current != nullptr && current->Kick != nullptr) current->Kick();
}

void Pause(int64_t nanoseconds) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

// Waits for the silence to reach a buffer and one buffer more (the synth's
// last edge), then for the output's latency, all within LongestDrain.
void Drain() {
  int64_t deadline = MonotonicNanoseconds() + LongestDrain;
  while (!engine->Drained()) {
    if (MonotonicNanoseconds() > deadline || !engine->Streaming()) return;
    Pause(NanosecondsPerMillisecond);
  }
  uint64_t callbacks = engine->Callbacks();
  while (engine->Callbacks() == callbacks) {
    if (MonotonicNanoseconds() > deadline) return;
    Pause(NanosecondsPerMillisecond);
  }
  int64_t left = deadline - MonotonicNanoseconds();
  Pause(std::min(OutputLatency() + 5 * NanosecondsPerMillisecond, left));
}

// The player's thread places every change by the time it wakes for it; a
// change can be placed only ahead of the device by the lead, so a wake-up
// later than the lead makes the change late.  With every core busy an
// ordinary thread woke up to 25 ms late; a favoured one (it only sleeps and
// does a few microseconds of work per line, so it takes nothing from the
// machine) wakes within a millisecond or two.  Without the right to favour
// it, it runs as before.
void FavourTimingThread() {
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), TimingNice);
}

}  // namespace

void OpenSoundCard(const char* tried) {
  triedBefore = tried;
  openedAt = MonotonicNanoseconds();
  engine = new SoundEngine();
  std::thread(RunOutput).detach();
  FavourTimingThread();
  std::unique_lock<std::mutex> guard(lock);
  changed.wait_for(guard, FirstOutputWait, [] { return attempted; });
}

void SetSoundCard(uint16_t divisor) {
  if (engine == nullptr) return;
  int64_t now = MonotonicNanoseconds();
  int64_t start = engine->StartHeadStart(now);
  if (start != 0) {
    StartChainAt(start);
    headStartAt = now;
  }
  bool holding = engine->Holding();
  int64_t time = CurrentChainStart();
  engine->Set(time, divisor);
  // A hold given up: what the server asked for meanwhile is written now.
  if (holding && !engine->Holding() && headStartAt == 0) Kick();
  // Once the changes the first buffer holds are made, it may be written,
  // even while the player runs on (a thread held up on a busy machine
  // would otherwise start it late).
  if (headStartAt != 0 && (engine->HeadStartCovered(time) ||
                           now - headStartAt > LongestHeadStartRun)) {
    SoundCardCaughtUp();
  }
}

void SoundCardCaughtUp() {
  if (headStartAt == 0) return;
  headStartAt = 0;
  if (engine->ReleaseHeadStart()) Kick();
}

void CloseSoundCardBeforeExit() {
  if (engine == nullptr) return;
  bool orderly = engine->Latest() == 0 && engine->Streaming() &&
                 engine->LastCallback() != 0 &&
                 MonotonicNanoseconds() - engine->LastCallback() <
                     200 * NanosecondsPerMillisecond;
  if (orderly) Drain();
}

}  // namespace posix
