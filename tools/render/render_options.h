// The command line of tonescript-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "render/render_session.h"

namespace render {

// The rate, --seconds and --passes are the render's length (LimitsOf).
struct RenderOptions : RenderLength {
  std::string script;
  std::string output;
};

enum class ParseOutcome { Render, Done, UsageError };

// Parses the arguments.  On Done (--help) `message` is the text for
// standard output, on UsageError the complaint for standard error.
ParseOutcome ParseRenderOptions(int argc, const char* const* argv,
                                RenderOptions* options, std::string* message);

// The limits of a timing-only run through the script that finds whether the
// render fits in a WAV file: those asked for, ended one sample beyond what a
// WAV file holds.  None when the options alone keep the render within it
// (--seconds, checked by ParseRenderOptions).
std::optional<RenderLimits> LengthCheckLimitsOf(const RenderOptions& options);

// "at most 2147479552 samples, 268434 s at 8000 Hz": what a WAV file holds.
std::string WavLimitAt(uint32_t rate);

}  // namespace render
