// Checking a script: reading it once through with the player's own reader,
// cutting and converting each line with the player's own code, and
// describing what every line does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "line_report.h"

namespace check {

struct CheckResult {
  // The errno value of the open, read or close that failed, or 0.  The
  // lines before a failed read were reported.
  int error = 0;
  ScriptSummary summary;
};

using LineSink = std::function<void(const LineReport&)>;

// Gives each line's report to `sink` as soon as the line is read, so that
// nothing of a large script is kept: a script of any size is read to its
// end, as the player reads it, in the same memory (an endless device, as
// the player's, is read until the checker is stopped).
CheckResult CheckScript(const std::string& path, const LineSink& sink);

struct CheckedScript {
  std::vector<LineReport> lines;
  CheckResult result;
};

// CheckScript with every report kept, for a small script.
CheckedScript CheckScriptToList(const std::string& path);

}  // namespace check
