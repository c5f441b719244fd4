// The speakers, as a table of operations tried in order (speaker_choice.h
// takes the first that opens): the test output when its variable names a
// file (output_paced_file.h), which takes the place of every other; the PC
// speaker where the kernel offers one the user may write; then the sound
// card through the outputs (output_table.h), which always opens: without
// an output it times the script silently and goes on trying.  Nothing above
// the table knows which speaker sounds.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

struct Speaker {
  // How the line said when nothing can sound names it, among the speakers
  // tried before the one that opened ("the PC speaker").
  const char* Name;
  // Whether it is tried at all; nullptr: always.
  bool (*Wanted)();
  // Takes the speaker, once, at start-up; false when it is not there.
  // `tried`: the names of the speakers tried before it, or nullptr; it
  // lives to the end of the process.
  bool (*Open)(const char* tried);
  // The divisor's tone, or silence for 0 (platform/speaker.h).
  void (*Set)(uint16_t divisor);
  // The operations of speaker_output.h, each as described there.
  int64_t (*TimeMoves)(int64_t time);
  void (*BeforeSleep)();
  int64_t (*Lag)();
  void (*SilenceFrom)(int64_t time);
  void (*Suspend)();
  void (*Resume)();
  void (*CloseBeforeExit)();
};

struct SpeakerList {
  const Speaker* const* Speakers;
  size_t Count;
};

SpeakerList Speakers();

// What sounds before a speaker is open: nothing, and the time as it is.
extern const Speaker NoSpeaker;

}  // namespace posix
