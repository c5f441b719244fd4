// The sound card as the player's speaker: the player's thread hands the
// script's pitch to the live engine, which an output's thread feeds to the
// card (output_thread.h), and lets the last line sound before the end.
#pragma once

#include <cstdint>

#include "live/sound_engine.h"
#include "platform/posix/audio/output_table.h"
#include "platform/posix/audio/output_thread.h"
#include "platform/posix/audio/thread_priority.h"

namespace posix {

class SoundCard {
 public:
  SoundCard();
  SoundCard(const SoundCard&) = delete;
  SoundCard& operator=(const SoundCard&) = delete;

  // Starts the output's thread on `outputs` (tried in their order) and
  // waits up to half a second for one to be ready, so that the first line
  // is heard from its start.  `tried` names what was tried before the
  // sound card, for the line said when nothing can sound ("the PC
  // speaker"), or is nullptr.  Once.
  void Open(SoundOutputList outputs, const char* tried);

  // The divisor's tone (0: silence) from the moment the script's time next
  // moves on (TimeMoves): changes made on one moment, by lines that take
  // no time, sound as the last of them, and a burst of them is never
  // heard.  Costs no more than a store.
  void Set(uint16_t divisor);

  // Player's thread: a line that takes time starts at wait chain position
  // `time`: the newest pitch sounds from there.  Gives where the line
  // starts: `time`, or earlier for the script's first line where the
  // stream waits for it (it then sounds from the stream's first sample).
  int64_t TimeMoves(int64_t time);

  // How long after the player's time the output is past taking back what
  // it was given for that time (sound_output.h): its lead and, for one
  // that cannot take it back, its latency; 0 where none sounds or it does
  // not matter.
  int64_t Lag() const;

  // Player's thread: silence from chain position `time` on, or as soon
  // after it as the output can, until the next line that takes time (which
  // sounds the script's pitch again) or the next change.
  void SilenceFrom(int64_t time);

  // The player's thread is about to sleep (it has caught up with the
  // clock).
  void CaughtUp();

  // Before the process ends: after the orderly stop (the speaker was
  // silenced last), lets the last line sound to its end, for at most about
  // the output's latency.  Every wait is bounded, and a break signal cuts
  // it short.
  void CloseBeforeExit();

 private:
  void HandOverPitch(int64_t time);

  SoundEngine engine_;
  OutputThread output_;
  PlayerThreadPriority player_;
  // How late the player's thread may wake for a change (part of every
  // lead).
  int64_t playerLateness_ = 0;
  // The newest pitch, not yet handed to the engine.  Lines that take no
  // time fall on one moment and sound as the last of them: the pitch goes
  // to the engine when a line takes time (TimeMoves).
  uint16_t pendingDivisor_ = 0;
  bool pending_ = false;
  // The sound was silenced ahead of the script (SilenceFrom); the next
  // line that takes time sounds the script's pitch again.
  bool silencedAhead_ = false;
  // The script's first line that takes time has started, and the engine
  // was told that the player caught up with its clock after it.
  bool scriptBegun_ = false;
  bool caughtUpTold_ = false;
};

// The process's one sound card, made at the first call; it lives to the
// end of the process, as the output's thread does.
SoundCard& TheSoundCard();

}  // namespace posix
