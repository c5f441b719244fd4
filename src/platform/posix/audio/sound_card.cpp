#include "platform/posix/audio/sound_card.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/posix/audio/output_pulse.h"
#include "platform/posix/audio/output_sdl.h"
#include "platform/posix/audio/sound_engine.h"
#include "platform/posix/clock.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

using std::chrono::milliseconds;

enum class Output { None, Pulse, Sdl };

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
bool attempted = false;    // The first attempt to open has ended.
bool closeWanted = false;  // The process is about to end.
bool closed = false;       // The output's thread has closed the output.
std::atomic<Output> output{Output::None};  // Set by the output's thread.
bool capturing = false;                    // SDL's disk driver writes a file.
// When the player's thread started its script's head start; 0 once the
// stream it held was started.
int64_t headStartAt = 0;

bool SdlNamed() {
  const char* named = getenv("SDL_AUDIODRIVER");
  return named != nullptr && *named != '\0';
}

Output Open() {
  if (SdlNamed()) {
    return OpenSdlOutput(engine, false) ? Output::Sdl : Output::None;
  }
  if (OpenPulseOutput(engine, ConnectTimeout)) return Output::Pulse;
  return OpenSdlOutput(engine, true) ? Output::Sdl : Output::None;
}

bool Works(Output current) {
  bool running =
      current == Output::Pulse ? PulseOutputWorks() : SdlOutputWorks();
  int64_t last = engine->LastCallback();
  return running && (last == 0 || MonotonicNanoseconds() - last < StallTimeout);
}

void Close(Output current) {
  if (current == Output::Pulse) ClosePulseOutput();
  if (current == Output::Sdl) CloseSdlOutput();
}

void RunOutput() {
  std::unique_lock<std::mutex> guard(lock);
  while (!closeWanted) {
    if (output.load() == Output::None) {
      guard.unlock();
      Output opened = Open();
      guard.lock();
      output.store(opened);
      attempted = true;
      changed.notify_all();
      if (opened == Output::None) changed.wait_for(guard, RetryInterval);
      continue;
    }
    changed.wait_for(guard, RetryInterval);
    if (closeWanted) break;
    guard.unlock();
    Output current = output.load();
    bool works = Works(current);
    if (!works) Close(current);
    guard.lock();
    if (!works) output.store(Output::None);
  }
  if (capturing) {
    guard.unlock();
    Close(output.load());
    guard.lock();
  }
  closed = true;
  changed.notify_all();
}

int64_t OutputLatency() {
  return output.load() == Output::Pulse ? PulseOutputLatency()
                                        : SdlOutputLatency();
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

void OpenSoundCard() {
  const char* driver = getenv("SDL_AUDIODRIVER");
  capturing = driver != nullptr && std::strcmp(driver, "disk") == 0;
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
  if (holding && !engine->Holding() && headStartAt == 0) KickPulseOutput();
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
  if (engine->ReleaseHeadStart()) KickPulseOutput();
}

void CloseSoundCardBeforeExit() {
  if (engine == nullptr) return;
  bool orderly = engine->Latest() == 0 && engine->Streaming() &&
                 engine->LastCallback() != 0 &&
                 MonotonicNanoseconds() - engine->LastCallback() <
                     200 * NanosecondsPerMillisecond;
  if (orderly) Drain();
  if (!capturing) return;
  std::unique_lock<std::mutex> guard(lock);
  closeWanted = true;
  changed.notify_all();
  changed.wait_for(guard, std::chrono::nanoseconds(LongestDrain),
                   [] { return closed; });
}

}  // namespace posix
