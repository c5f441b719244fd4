// The module's calls for the page (studio.js): the checker's report of the
// script, its render, and its play.  The script is the file web::ScriptPath,
// which the page writes before each call.
#include <emscripten.h>

#include <sstream>
#include <string>

#include "json_output.h"
#include "pass_picture.h"
#include "platform/web/run_host.h"
#include "player/command_line.h"
#include "script_check.h"
#include "studio_run.h"
#include "text_output.h"

namespace {

std::string checkReport;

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
  // 0 asks for no limit by that measure.
  render::RenderLength length;
  length.rate = rate;
  if (seconds > 0) length.seconds = seconds;
  if (passes > 0) length.passes = passes;
  studio::Render(length);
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
