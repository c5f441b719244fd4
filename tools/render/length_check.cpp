/*
 * Turns the result of a timing-only run into a yes or no: only a run that got to the end sample,
 * set one past what a WAV file holds, refuses the render.
 */
#include "length_check.h"

#include "length_run.h"
#include "render_messages.h"
#include "shown_name.h"

namespace render {

bool RenderFitsWav(const std::string& script, const RenderOptions& options,
                   std::string* message) {
  const std::optional<RenderLimits> limits = LengthCheckLimitsOf(options);
  if (!limits) return true;
  TimingReport report;
  // A run without a report or with another ending counts as fitting, so `message` is written only
  // when the result is false.
  if (!RunTimingCheck(script, options, *limits, &report) ||
      report.end != RenderEnd::EndSampleReached) {
    return true;
  }
  PassesTooLong beyond;
  beyond.passes = *limits->passes;
  beyond.rate = options.rate;
  beyond.passesDone = report.passesDone;
  beyond.holder = "a WAV file";
  beyond.limit = WavLimitAt(options.rate);
  beyond.remedy = "--seconds";
  *message = TooLongMessage(tools::ShownName(script), beyond);
  return false;
}

}  // namespace render
