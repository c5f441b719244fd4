// The module's import for the page: the melody file the page wrote (a MIDI
// file or an RTTTL ringtone) made a tone script by tonescript-import's own
// code.
#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "melody_import.h"

namespace {

// Where the page writes the melody before the call.
constexpr const char* MelodyPath = "melody.in";

std::string importReport;

// {"script": the script's text, "notes": its notes, "warnings": ["WHERE:
// TEXT", ...], "error": "WHERE: WHY" or ""}, as tonescript-import says
// them.
std::string ImportReport() {
  std::ifstream file(MelodyPath, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)),
                    std::istreambuf_iterator<char>());
  melody::ImportResult result;
  melody::Problem problem;
  nlohmann::json report = {{"script", ""},
                           {"notes", 0},
                           {"warnings", nlohmann::json::array()},
                           {"error", ""}};
  auto said = [](const std::string& where, const std::string& text) {
    return where.empty() ? text : where + ": " + text;
  };
  if (!melody::ImportMelody(bytes, {}, &result, &problem)) {
    report["error"] = said(problem.where, problem.why);
  } else {
    report["script"] = result.script;
    report["notes"] = result.notes;
    for (const melody::Warning& warning : result.warnings) {
      report["warnings"].push_back(said(warning.where, warning.text));
    }
  }
  return report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* ts_import() {
  importReport = ImportReport();
  return importReport.c_str();
}

}  // extern "C"
