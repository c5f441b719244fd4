// What the web platform's services act on: one run of the core at a time,
// either a render into memory (the WAV download and the tests) or a play
// that hands the speaker's timeline to the page's audio worklet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace web {

// The script the core reads: the page writes the editor's bytes there, and
// the core opens it at the start and again at every rewind.
constexpr const char* ScriptPath = "script.ra";

enum class RunMode { Render, Play };

struct RenderRequest {
  uint32_t rate = 48000;
  double seconds = 0;   // 0: no limit by length
  uint32_t passes = 0;  // 0: no limit by passes; neither: once through
};

// The samples of a render, 16-bit as in tonescript-render's WAV file, and
// an empty `error` on success.
struct RenderResult {
  std::vector<int16_t> samples;
  std::string error;
};

// Renders the script as tonescript-render does.  The core never returns:
// the page's call into the module returns when the run ends, and the
// result is then in LastRender().
[[noreturn]] void Render(const RenderRequest& request);
const RenderResult& LastRender();

// Plays the script: the core runs ahead of the audio by at most
// `lookaheadFrames`, handing the page each pitch change and each keyboard
// poll at its sample.  The page's call returns when the core first waits
// for the audio.  A play and a render share the core's globals, so each
// runs in a module instance of its own.
[[noreturn]] void StartPlay(uint32_t rate, uint32_t lookaheadFrames);
// Ends the play's core at its next wait.
void StopPlay();

// The services' side of a run.
RunMode Mode();
void SetDivisor(uint16_t divisor);
void Wait(uint16_t milliseconds);
void KeyboardPolled();
// Every open of the script: the first starts the run, each further one is a
// rewind.
void ScriptOpening();
void NoteReport(const uint8_t* text, uint8_t length);
[[noreturn]] void EndRun(ExitStatus status);

}  // namespace web
