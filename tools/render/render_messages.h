// What a render says of its length, in the words of tonescript-render and
// of the studio's Download WAV alike: the one home of these messages, so
// that the two never say different things of the same script.  `script` is
// the name as the message shows it (tools::ShownName).
#pragma once

#include <cstdint>
#include <string>

#include "render/render_session.h"

namespace render {

// "1 pass", "3 passes".
std::string Passes(uint32_t count);

// Why a render that ended as `session` did can't be a file: a pass that
// takes no time and changes the pitch.  "" when it can.
std::string TimelessRefusal(const std::string& script,
                            const RenderSession& session);

// Why the file of a render that ended as `session` did is shorter than
// asked for, or holds no samples; "" when it is not.
std::string ShortRenderNote(const std::string& script,
                            const RenderSession& session);

// Where a render of whole passes goes beyond what its output holds:
// `holder` says what that is and `limit` how much ("a WAV file", "at most
// ... samples, ..."), `passesDone` how far the timing run went, `remedy`
// how to render a part ("--seconds").
struct PassesTooLong {
  uint32_t passes = 1;
  uint32_t rate = 0;
  uint32_t passesDone = 0;
  std::string holder;
  std::string limit;
  std::string remedy;
};
std::string TooLongMessage(const std::string& script,
                           const PassesTooLong& beyond);

}  // namespace render
