// The studio's runs of the core, on the web platform (platform/web): one at
// a time, either a render into memory (the WAV download and the tests) or a
// play that hands the speaker's timeline to the page's audio worklet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/render_session.h"

namespace studio {

// The samples of a render, 16-bit as in tonescript-render's WAV file, and
// an empty `error` on success.
struct RenderResult {
  std::vector<int16_t> samples;
  std::string error;
};

// Renders the script as tonescript-render does with the same length.  The
// core never returns: the page's call into the module returns when the run
// ends, and the result is then in LastRender().
[[noreturn]] void Render(const render::RenderLength& length);
const RenderResult& LastRender();
// Runs through the script for `length` without making a sound, as far as
// `maxFrames` and one sample more: LastSession() then tells how the render
// would end, and whether it would pass `maxFrames`.
[[noreturn]] void MeasureRender(const render::RenderLength& length,
                                int64_t maxFrames);
// The session of the last render or measure, for its end and length.
const render::RenderSession* LastSession();

// Plays the script: the core runs ahead of the audio by at most
// `lookaheadFrames`, handing the page each pitch change and each keyboard
// poll at its sample.  The page's call returns when the core first waits
// for the audio.  A play and a render share the core's globals, so each
// runs in a module instance of its own.
[[noreturn]] void StartPlay(uint32_t rate, uint32_t lookaheadFrames);
// Ends the play's core at its next wait.
void StopPlay();

}  // namespace studio
