// The timing-only run behind RenderFitsWav (length_check.h), in a process
// of its own, as each system starts one.
#pragma once

#include <string>

#include "render_options.h"
#include "render_run.h"

namespace render {

// Runs the core over `script` within `limits`, timing only, and gives how
// it ended; false when the script is no regular file (it is read once
// only, by the render) or the run gave no report.
bool RunTimingCheck(const std::string& script, const RenderOptions& options,
                    const RenderLimits& limits, TimingReport* report);

}  // namespace render
