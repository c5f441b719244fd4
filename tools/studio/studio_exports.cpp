// The module's calls for the page (studio.js): the checker's report of the
// script, its render, and its play.  The script is the file web::ScriptPath,
// which the page writes before each call.
#include <emscripten.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "json_output.h"
#include "pass_picture.h"
#include "platform/web/run_host.h"
#include "player/command_line.h"
#include "render_messages.h"
#include "script_check.h"
#include "shown_name.h"
#include "studio_run.h"
#include "text_output.h"

namespace {

std::string checkReport;
std::string renderMessage;

// The longest WAV the studio makes: the samples are held in the page's
// memory, twice over while the file is made, so far less than a WAV file
// holds (tonescript-render's limit).
constexpr int64_t StudioMaxFrames = int64_t{1} << 26;

std::string LimitAt(uint32_t rate) {
  return "at most " + std::to_string(StudioMaxFrames) + " samples, " +
         std::to_string(StudioMaxFrames / rate) + " s at " +
         std::to_string(rate) + " Hz";
}

render::RenderLength LengthOf(uint32_t rate, double seconds, uint32_t passes) {
  // 0 asks for no limit by that measure.
  render::RenderLength length;
  length.rate = rate;
  if (seconds > 0) length.seconds = seconds;
  if (passes > 0) length.passes = passes;
  return length;
}

// Why a render of `length` can't be made, in tonescript-render's words
// (render_messages.h), or "" when it fits the studio's limit.
std::string TooLong(const std::string& name,
                    const render::RenderLength& length) {
  if (length.seconds) {
    if (*length.seconds * length.rate <= StudioMaxFrames) return "";
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.10g", *length.seconds);
    return name + ": " + shown + " s at " + std::to_string(length.rate) +
           " Hz would be longer than the studio's WAV holds: " +
           LimitAt(length.rate);
  }
  const render::RenderSession& session = *studio::LastSession();
  if (session.End() != render::RenderEnd::EndSampleReached) return "";
  render::PassesTooLong beyond;
  beyond.passes = length.passes.value_or(1);
  beyond.rate = length.rate;
  beyond.passesDone = session.PassesDone();
  beyond.holder = "the studio's WAV";
  beyond.limit = LimitAt(length.rate);
  beyond.remedy = "a length in seconds";
  return render::TooLongMessage(name, beyond);
}

// The checker's JSON document (tonescript-check --json), each line with the
// text tonescript-check writes under it, the summary's text, and the
// picture of tonescript-check --svg, headed by `name`.
std::string CheckReport(const std::string& name) {
  check::Json lines = check::Json::array();
  check::PassPicture picture;
  const check::CheckResult result =
      check::CheckScript(web::ScriptPath, [&](const check::LineReport& line) {
        check::Json json = check::LineJson(line);
        json["description"] = check::DescribeAction(line);
        lines.push_back(std::move(json));
        picture.Add(line);
      });
  std::ostringstream summaryText;
  check::TextReport(summaryText, name, {}).Summary(result.summary);
  return check::Json{
      {"lines", lines},
      {"summary", check::SummaryJson(result.summary, 0)},
      {"summary_text", check::BytesAsUtf8(summaryText.str())},
      {"svg", picture.Svg(result.summary, name)},
      {"error", result.error},
  }  // The picture holds the lines' bytes, which need not be UTF-8.
      .dump(-1, ' ', false, check::Json::error_handler_t::replace);
}

}  // namespace

extern "C" {

// The player's script when it is given none: the name the page's first
// script goes by.
EMSCRIPTEN_KEEPALIVE const char* ts_default_name() { return DefaultScriptName; }

EMSCRIPTEN_KEEPALIVE const char* ts_check(const char* name) {
  checkReport = CheckReport(name);
  return checkReport.c_str();
}

EMSCRIPTEN_KEEPALIVE void ts_render(uint32_t rate, double seconds,
                                    uint32_t passes) {
  studio::Render(LengthOf(rate, seconds, passes));
}

// Runs through the script without sound first, as tonescript-render does
// before it writes.  Call ts_render_too_long once this returns.
EMSCRIPTEN_KEEPALIVE void ts_render_measure(uint32_t rate, double seconds,
                                            uint32_t passes) {
  render::RenderLength length = LengthOf(rate, seconds, passes);
  if (length.seconds) return;  // Its length is known without a run.
  studio::MeasureRender(length, StudioMaxFrames);
}

// "" when the measured render fits, else why not.
EMSCRIPTEN_KEEPALIVE const char* ts_render_too_long(const char* name,
                                                    uint32_t rate,
                                                    double seconds,
                                                    uint32_t passes) {
  renderMessage =
      TooLong(tools::ShownName(name), LengthOf(rate, seconds, passes));
  return renderMessage.c_str();
}

// After ts_render: why it gives no file, or "".
EMSCRIPTEN_KEEPALIVE const char* ts_render_refused(const char* name) {
  renderMessage =
      render::TimelessRefusal(tools::ShownName(name), *studio::LastSession());
  return renderMessage.c_str();
}

// After ts_render: why the file is shorter than asked for, or "".
EMSCRIPTEN_KEEPALIVE const char* ts_render_note(const char* name) {
  renderMessage =
      render::ShortRenderNote(tools::ShownName(name), *studio::LastSession());
  return renderMessage.c_str();
}

EMSCRIPTEN_KEEPALIVE const int16_t* ts_render_samples() {
  return studio::LastRender().samples.data();
}

EMSCRIPTEN_KEEPALIVE uint32_t ts_render_count() {
  return static_cast<uint32_t>(studio::LastRender().samples.size());
}

EMSCRIPTEN_KEEPALIVE const char* ts_render_error() {
  return studio::LastRender().error.c_str();
}

EMSCRIPTEN_KEEPALIVE void ts_play(uint32_t rate, uint32_t lookaheadFrames) {
  studio::StartPlay(rate, lookaheadFrames);
}

EMSCRIPTEN_KEEPALIVE void ts_play_stop() { studio::StopPlay(); }

}  // extern "C"
