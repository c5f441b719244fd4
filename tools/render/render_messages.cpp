/*
 * Puts a render's outcome into words from the state of its finished session or from a
 * PassesTooLong. An empty string means there is nothing to say, so callers test for that before
 * they print.
 */
#include "render_messages.h"

namespace render {

std::string Passes(uint32_t count) {
  return std::to_string(count) + (count == 1 ? " pass" : " passes");
}

std::string TimelessRefusal(const std::string& script,
                            const RenderSession& session) {
  if (session.End() != RenderEnd::TimelessPitchChanges) return "";
  return script +
         ": a pass through the script takes no time and changes the pitch, "
         "so the player changes it as fast as the processor runs: no length "
         "of that can be rendered";
}

std::string ShortRenderNote(const std::string& script,
                            const RenderSession& session) {
  // This comes before the test for no samples, so a render stopped by a pass without time gets
  // this reason even when its position is 0.
  if (session.End() == RenderEnd::PassTookNoTime) {
    return script +
           ": a pass through the script takes no time; stopped after " +
           Passes(session.PassesDone()) + ", " +
           std::to_string(session.Position()) + " samples";
  }
  if (session.Position() == 0) {
    return script + ": the script takes no time; the file holds no samples";
  }
  return "";
}

std::string TooLongMessage(const std::string& script,
                           const PassesTooLong& beyond) {
  std::string message = script + ": " + Passes(beyond.passes) + " at " +
                        std::to_string(beyond.rate) +
                        " Hz would be longer than " + beyond.holder +
                        " holds: " + beyond.limit;
  // passesDone counts completed passes, so the limit fell in the next one: with 3 passes asked for
  // and 1 done, it was "reached in pass 2". A single pass needs no such hint.
  if (beyond.passes > 1) {
    message += ", reached in pass " + std::to_string(beyond.passesDone + 1);
  }
  return message + "; " + beyond.remedy + " renders a part of it";
}

}  // namespace render
