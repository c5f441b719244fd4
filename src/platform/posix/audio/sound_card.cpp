#include "platform/posix/audio/sound_card.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "live/sound_engine.h"
#include "platform/posix/audio/change_event.h"
#include "platform/posix/audio/output_table.h"
#include "platform/posix/clock.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/signals.h"
#include "platform/posix/standard_error.h"
#include "synth/square_synth.h"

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
// Player's thread: the newest pitch, not yet handed to the engine.  Lines
// that take no time fall on one moment and sound as the last of them: the
// pitch goes to the engine when a line takes time (SoundCardTimeMoves).
uint16_t pendingDivisor = 0;
bool pending = false;
// Player's thread: the sound was silenced ahead of the script
// (SilenceSoundCardFrom); the next line that takes time sounds the
// script's pitch again.
bool silencedAhead = false;
// How late the player's thread may wake for a change (part of every lead).
int64_t playerLateness = 0;
// Player's thread: the script's first line that takes time has started,
// and the engine was told that the player caught up with its clock after
// it.
bool scriptBegun = false;
bool caughtUpTold = false;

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

// The player's thread makes every change as it wakes for it, and a change
// can be placed only a lead after its moment: a wake-up later than that
// makes its line short.  With every core busy an ordinary thread woke up
// to 25 ms late, a niced one up to 5 ms; one run before the machine's
// ordinary work (SCHED_FIFO at its lowest priority; it only sleeps and does
// a few microseconds of work per line, so it takes nothing from the
// machine) within a millisecond.  The lead covers what the thread got.
constexpr int64_t FavouredLateness = 2 * NanosecondsPerMillisecond;
constexpr int64_t NicedLateness = 6 * NanosecondsPerMillisecond;
constexpr int64_t OrdinaryLateness = 25 * NanosecondsPerMillisecond;

pthread_t timingThread;
bool timingFavoured = false;  // The player's thread runs as SCHED_FIFO.
// The player's thread's sleeps, counted; the output's thread watches them.
std::atomic<uint64_t> playerSleeps{0};

bool RunBeforeOrdinaryWork(bool before) {
  sched_param parameter = {};
  parameter.sched_priority = before ? sched_get_priority_min(SCHED_FIFO) : 0;
  return pthread_setschedparam(timingThread, before ? SCHED_FIFO : SCHED_OTHER,
                               &parameter) == 0;
}

int64_t FavourTimingThread() {
  timingThread = pthread_self();
  timingFavoured = RunBeforeOrdinaryWork(true);
  bool niced = setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)),
                           TimingNice) == 0;
  if (timingFavoured) return FavouredLateness;
  return niced ? NicedLateness : OrdinaryLateness;
}

// Output's thread, every RetryInterval: a player's thread that has not
// slept since the last look (a run of lines that take no time, a script
// without a line) must not hold a core before the machine's work: it runs
// as ordinary work until it sleeps again.
void WatchTimingThread() {
  static uint64_t seen = 0;
  static bool demoted = false;
  if (!timingFavoured) return;
  uint64_t sleeps = playerSleeps.load();
  bool slept = sleeps != seen;
  seen = sleeps;
  if (!slept && !demoted) {
    demoted = RunBeforeOrdinaryWork(false);
  } else if (slept && demoted) {
    demoted = !RunBeforeOrdinaryWork(true);
  }
}

void RunOutput() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    if (output.load() == nullptr) {
      guard.unlock();
      const SoundOutput* opened = Open();
      if (opened == nullptr) TellNothingSounds();
      // The line is for a player that never sounded, not for one whose
      // server went away for a while.
      told |= opened != nullptr;
      guard.lock();
      output.store(opened);
      attempted = true;
      changed.notify_all();
      if (opened == nullptr) changed.wait_for(guard, NextTry());
      continue;
    }
    changed.wait_for(guard, RetryInterval);
    WatchTimingThread();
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

void Pause(int64_t nanoseconds) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

// A break signal ends a wait for the sound at once.
bool BreakCame() {
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (SignalArrived(number)) return true;
  }
  return false;
}

// The process ends after the wait for the sound, its handlers already
// put back: a stop signal (Ctrl-Z) that came meanwhile waits blocked, and
// is let through here, stopping the process as a job; the wait goes on
// once it is continued.
void StopIfAsked() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return;
  for (int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    if (sigismember(&pending, number) != 1) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, number);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    pthread_sigmask(SIG_BLOCK, &one, nullptr);
  }
}

// Waits up to `until` (monotonic) while `going` holds and no break signal
// came.
template <typename Going>
bool DrainWhile(Going going, int64_t until) {
  while (going()) {
    StopIfAsked();
    if (MonotonicNanoseconds() > until || BreakCame()) return false;
    Pause(NanosecondsPerMillisecond);
  }
  return true;
}

// Waits for the silence to reach the output, then for it to sound whole
// (the synth's last edge), all within LongestDrain: on a stream that
// rewrites, until the time the engine placed it at; otherwise one buffer
// more and the output's latency.
void Drain() {
  int64_t deadline = MonotonicNanoseconds() + LongestDrain;
  if (!DrainWhile([] { return !engine->Drained() && engine->Streaming(); },
                  deadline)) {
    return;
  }
  int64_t settle = static_cast<int64_t>(synth::SquareSynth::SettleFrames) *
                   NanosecondsPerSecond / SoundEngine::SampleRate;
  if (engine->Rewrites()) {
    int64_t sounded = std::min(engine->LastChangeSounds() + settle, deadline);
    DrainWhile([&] { return MonotonicNanoseconds() < sounded; }, deadline);
    return;
  }
  uint64_t callbacks = engine->Callbacks();
  if (!DrainWhile([&] { return engine->Callbacks() == callbacks; }, deadline)) {
    return;
  }
  int64_t sounded =
      std::min(MonotonicNanoseconds() + OutputLatency() + settle, deadline);
  DrainWhile([&] { return MonotonicNanoseconds() < sounded; }, deadline);
}

// Player's thread: the newest pitch sounds from `time`.
void HandOverPitch(int64_t time) {
  if (silencedAhead) pending = true;
  silencedAhead = false;
  if (!pending || engine == nullptr) return;
  pending = false;
  engine->Set(time, pendingDivisor);
}

}  // namespace

void OpenSoundCard(const char* tried) {
  triedBefore = tried;
  openedAt = MonotonicNanoseconds();
  engine = new SoundEngine(&TheChangeEvent());
  playerLateness = FavourTimingThread();
  engine->SetPlayerLateness(playerLateness);
  std::thread(RunOutput).detach();
  // While the output's thread loads its library and reaches the server.
  engine->PrepareSynth();
  // In short steps: a break signal that comes meanwhile ends the wait, and
  // the player's first wait acts on it.
  auto until = std::chrono::steady_clock::now() + FirstOutputWait;
  std::unique_lock<std::mutex> guard(lock);
  while (!attempted && !BreakCame() &&
         std::chrono::steady_clock::now() < until) {
    changed.wait_for(guard, milliseconds(5));
  }
}

void SetSoundCard(uint16_t divisor) {
  pendingDivisor = divisor;
  pending = true;
}

int64_t SoundCardTimeMoves(int64_t time) {
  if (!scriptBegun && engine != nullptr) {
    scriptBegun = true;
    time = engine->BeginScript(time);
  }
  HandOverPitch(time);
  return time;
}

int64_t SoundCardLag() {
  const SoundOutput* current = output.load();
  if (current == nullptr || current->Lag == nullptr) return 0;
  return current->Lag() + playerLateness;
}

// A change that comes after its moment falls on the first sample the
// output can still give: the next buffer, or the first one a rewrite
// reaches.
void SilenceSoundCardFrom(int64_t time) {
  if (engine == nullptr) return;
  engine->SilenceFrom(time);
  silencedAhead = true;
}

void SoundCardCaughtUp() {
  playerSleeps.fetch_add(1);
  if (caughtUpTold || !scriptBegun) return;
  caughtUpTold = true;
  engine->CaughtUp();
}

void CloseSoundCardBeforeExit() {
  if (engine == nullptr) return;
  HandOverPitch(CurrentChainStart());
  bool orderly =
      engine->Latest() == 0 && engine->Streaming() &&
      engine->LastCallback() != 0 &&
      MonotonicNanoseconds() - engine->LastCallback() < StallTimeout / 5;
  if (orderly) Drain();
}

}  // namespace posix
