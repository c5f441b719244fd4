// The command line of tonescript-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "render_session.h"

namespace render {

struct RenderOptions {
  std::string script;
  std::string output;
  std::optional<double> seconds;
  std::optional<uint32_t> passes;
  uint32_t rate = 48000;
};

enum class ParseOutcome { Render, Done, UsageError };

// Parses the arguments.  On Done (--help) `message` is the text for
// standard output, on UsageError the complaint for standard error.
ParseOutcome ParseRenderOptions(int argc, const char* const* argv,
                                RenderOptions* options, std::string* message);

// What the options ask for: once through the script unless --seconds or
// --passes say otherwise.
RenderLimits LimitsOf(const RenderOptions& options);

}  // namespace render
