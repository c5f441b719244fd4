#include "platform/posix/audio/output_thread.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/posix/monotonic.h"
#include "platform/posix/standard_error.h"

namespace posix {

namespace {

// How long the first line waits for an output, how long one attempt to
// reach a server may take, and how often a lost output is tried again.
constexpr int64_t FirstOutputWait = 500 * NanosecondsPerMillisecond;
constexpr int64_t ConnectTimeout = 400 * NanosecondsPerMillisecond;
constexpr int64_t RetryInterval = 300 * NanosecondsPerMillisecond;
// How often the wait for the first attempt looks for a break.
constexpr int64_t BreakLook = 5 * NanosecondsPerMillisecond;
// A stream whose callback has not run for this long has stalled: the
// server froze.
constexpr int64_t StallTimeout = 1000 * NanosecondsPerMillisecond;

std::chrono::nanoseconds Span(int64_t nanoseconds) {
  return std::chrono::nanoseconds(nanoseconds);
}

}  // namespace

void OutputThread::Start(SoundEngine* engine, SoundOutputList outputs,
                         const char* tried, PlayerThreadPriority* player) {
  engine_ = engine;
  outputs_ = outputs;
  triedBefore_ = tried;
  player_ = player;
  openedAt_ = MonotonicNanoseconds();
  std::thread([this] { Run(); }).detach();
}

// In short steps: a break signal that comes meanwhile ends the wait, and
// the player's first wait acts on it.
void OutputThread::AwaitFirstAttempt(bool (*broken)()) {
  auto until = std::chrono::steady_clock::now() + Span(FirstOutputWait);
  std::unique_lock<std::mutex> guard(lock_);
  while (!attempted_ && !broken() && std::chrono::steady_clock::now() < until) {
    changed_.wait_for(guard, Span(BreakLook));
  }
  // The wait's own clock says the half second is over: the line is said
  // now, whatever an attempt still waits for.
  if (!attempted_ && output_.load() == nullptr && !broken()) {
    TellNothingSounds(true);
  }
}

int64_t OutputThread::Latency() const {
  const SoundOutput* current = output_.load();
  return current != nullptr ? current->Latency() : 0;
}

int64_t OutputThread::Lag() const {
  const SoundOutput* current = output_.load();
  if (current == nullptr || current->Lag == nullptr) return -1;
  return current->Lag();
}

int64_t OutputThread::Tail() const {
  const SoundOutput* current = output_.load();
  if (current == nullptr || current->Tail == nullptr) return 0;
  return current->Tail();
}

const SoundOutput* OutputThread::OpenFirst() {
  for (std::size_t index = 0; index < outputs_.Count; ++index) {
    if (outputs_.Outputs[index]->Open(engine_, ConnectTimeout)) {
      return outputs_.Outputs[index];
    }
  }
  return nullptr;
}

bool OutputThread::Works(const SoundOutput* current) const {
  int64_t last = engine_->LastCallback();
  return current->Works() &&
         (last == 0 || MonotonicNanoseconds() - last < StallTimeout);
}

// Once, when no output has opened within the first wait: one line naming
// every output tried, on the standard error the process was given.  The
// player goes on timing its script, and this thread on trying.
void OutputThread::TellNothingSounds(bool waitOver) {
  if (told_.load() ||
      (!waitOver && MonotonicNanoseconds() - openedAt_ < FirstOutputWait) ||
      told_.exchange(true)) {
    return;
  }
  std::string line = "tonescript: no sound: tried ";
  if (triedBefore_ != nullptr) line += std::string(triedBefore_) + ", ";
  for (std::size_t index = 0; index < outputs_.Count; ++index) {
    if (index > 0) line += index + 1 == outputs_.Count ? " and " : ", ";
    line += outputs_.Outputs[index]->Name;
  }
  SayOnStandardError((line + "\n").c_str());
}

// How long this thread waits before it tries again: up to the end of the
// first wait, then the retry interval.
int64_t OutputThread::NextTry() const {
  int64_t left = FirstOutputWait - (MonotonicNanoseconds() - openedAt_);
  if (told_.load() || left <= 0) return RetryInterval;
  return std::min(RetryInterval, left + NanosecondsPerMillisecond);
}

void OutputThread::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (output_.load() == nullptr) {
      guard.unlock();
      const SoundOutput* opened = OpenFirst();
      if (opened == nullptr) TellNothingSounds();
      // The line is for a player that never sounded, not for one whose
      // server went away for a while.
      if (opened != nullptr) told_.store(true);
      guard.lock();
      output_.store(opened);
      attempted_ = true;
      changed_.notify_all();
      if (opened == nullptr) changed_.wait_for(guard, Span(NextTry()));
      continue;
    }
    changed_.wait_for(guard, Span(RetryInterval));
    player_->Watch();
    guard.unlock();
    const SoundOutput* current = output_.load();
    bool works = Works(current);
    if (!works) current->Close();
    guard.lock();
    if (!works) output_.store(nullptr);
  }
}

}  // namespace posix
