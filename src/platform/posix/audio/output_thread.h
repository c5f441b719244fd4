// The output's thread: which output carries the tone, and keeping one open.
//
// Every call into a sound library runs on this thread, so that a hang in
// one (a frozen server, a driver that never answers) cannot keep the
// player from timing its script or from ending.  It opens the first output
// of its list that opens, watches it, and opens one again every few hundred
// milliseconds after it has gone (the server restarted, the device was
// unplugged); the sound then comes back at the script's current place.
// When none has opened within the first half second, one line on standard
// error says so and names what was tried.
#pragma once

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/posix/audio/output_table.h"
#include "platform/posix/audio/thread_priority.h"

namespace posix {

class OutputThread {
 public:
  // Starts the thread, which feeds `engine` through the first of `outputs`
  // that opens and watches `player` now and then.  `tried` names what was
  // tried before these outputs, for the line said when nothing can sound
  // ("the PC speaker"), or is nullptr.  Every pointer lives on with the
  // thread, to the end of the process.
  void Start(SoundEngine* engine, SoundOutputList outputs, const char* tried,
             PlayerThreadPriority* player);

  // Waits until the first attempt to open has ended, the first half second
  // is over, or `broken()` holds; it looks every few milliseconds.  When
  // the half second is over with no output open (an attempt may still
  // wait for a server that never answers), the line is said here.
  void AwaitFirstAttempt(bool (*broken)());

  // Any thread: how long a sample takes from the engine to the card (0
  // while no output sounds), and how long after its moment a change is
  // past taking back (sound_output.h; -1 while none sounds, or where it
  // does not matter).
  int64_t Latency() const;
  int64_t Lag() const;
  // Any thread: what the output needs after the last edge sounds before
  // the process may end (sound_output.h; 0 while none sounds).
  int64_t Tail() const;

 private:
  void Run();
  const SoundOutput* OpenFirst();
  bool Works(const SoundOutput* current) const;
  // `waitOver`: the first wait has ended by its own clock.
  void TellNothingSounds(bool waitOver = false);
  int64_t NextTry() const;

  SoundEngine* engine_ = nullptr;
  SoundOutputList outputs_{};
  PlayerThreadPriority* player_ = nullptr;
  const char* triedBefore_ = nullptr;
  int64_t openedAt_ = 0;           // When the first attempt began.
  std::atomic<bool> told_{false};  // The line was said, or need not be.
  std::mutex lock_;
  std::condition_variable changed_;
  bool attempted_ = false;  // The first attempt to open has ended.
  // The output that sounds, set by the output's thread; nullptr while none.
  std::atomic<const SoundOutput*> output_{nullptr};
};

}  // namespace posix
