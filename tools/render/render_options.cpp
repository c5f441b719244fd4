/*
 * Turns the command line into RenderOptions and holds the WAV length limit against them. CLI11
 * checks each option by itself; SecondsFit then checks the length, which depends on the rate too.
 * A render given in seconds is settled here, while for one without an end sample
 * LengthCheckLimitsOf gives the limits of a timing run. The texts that state the limit share
 * LongestAt, so help and errors give the same figures.
 */
#include "render_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

#include "command_line.h"
#include "wav_writer.h"

namespace render {

namespace {

constexpr uint32_t LowestRate = 8000;
constexpr uint32_t HighestRate = 192000;
// "20000", "0.125": the value as typed, not with six decimals.
std::string Shown(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", seconds);
  return text;
}

// "44739 s at 48000 Hz": the longest render a WAV file holds at `rate`.
std::string LongestAt(uint32_t rate) {
  // The division drops the fraction, so the whole seconds shown do fit: 44740 s at 48000 Hz would
  // already be too long.
  return std::to_string(MaxWavFrames / rate) + " s at " + std::to_string(rate) +
         " Hz";
}

// The help text is built before the command line is parsed, so it lists fixed rates and not the
// one given with --rate.
std::string SecondsHelp() {
  return "Length of the render in seconds (it may end in the middle of a "
         "line); at most what a WAV file holds, " +
         std::to_string(MaxWavFrames) + " samples: " + LongestAt(8000) + ", " +
         LongestAt(48000) + ", " + LongestAt(192000);
}

}  // namespace

std::string WavLimitAt(uint32_t rate) {
  return "at most " + std::to_string(MaxWavFrames) + " samples, " +
         LongestAt(rate);
}

namespace {

// Also refuses "nan" and "inf", which every range check lets through, a
// length that rounds to no sample at all, and a render longer than a WAV
// file holds, before anything is written.
bool SecondsFit(double seconds, uint32_t rate, std::string* message) {
  // The test is negated because NaN fails every comparison: this way it is refused here and does
  // not get to llround. At 8000 Hz, 0.00005 s is 0.4 of a sample and rounds to 0, which is
  // refused; 0.0001 s is 0.8, rounds to 1 and passes.
  if (!(seconds > 0.0)) {
    *message = "--seconds: " + Shown(seconds) + " is not above 0";
  } else if (std::llround(seconds * rate) < 1) {
    *message = "--seconds: " + Shown(seconds) + " s at " +
               std::to_string(rate) +
               " Hz rounds to no sample at all: the shortest render is one "
               "sample, 1/" +
               std::to_string(rate) + " s";
  } else if (!(seconds * rate <= static_cast<double>(MaxWavFrames))) {
    *message = "--seconds: " + Shown(seconds) + " s at " +
               std::to_string(rate) +
               " Hz is longer than a WAV file holds: " + WavLimitAt(rate);
  } else {
    return true;
  }
  *message += "\nRun with --help for more.";
  return false;
}

const char* const Description =
    "Renders a tone script to a WAV file (16-bit PCM, mono), with the "
    "player's own timing: every wait lasts exactly its length in samples.\n"
    "Without --seconds or --passes the render runs once through the script.\n"
    "A name that starts with - goes after --.";

// CLI11 keeps these pointers and writes through them while it parses, so their targets must
// outlive that. `seconds` and `passes` are kept apart from the options so that a value not given
// leaves the option as it was.
void DeclareOptions(CLI::App* app, RenderOptions* options, double* seconds,
                    uint32_t* passes) {
  app->add_option("SCRIPT", options->script, "The tone script")->required();
  app->add_option("OUT", options->output,
                  "The WAV file to write, - for standard output")
      ->required();
  app->add_option("--seconds", *seconds, SecondsHelp())->type_name("S");
  app->add_option("--passes", *passes, "Number of passes through the script")
      ->type_name("N")
      ->check(CLI::Range(1u, 1000000000u));
  // The default shown in the help is read from options->rate at this point, so the field must hold
  // it already.
  app->add_option("--rate", options->rate, "Sample rate in Hz")
      ->type_name("R")
      ->check(CLI::Range(LowestRate, HighestRate))
      ->capture_default_str();
}

}  // namespace

ParseOutcome ParseRenderOptions(int argc, const char* const* argv,
                                RenderOptions* options, std::string* message) {
  CLI::App app(Description, "tonescript-render");
  double seconds = 0.0;
  uint32_t passes = 0;
  DeclareOptions(&app, options, &seconds, &passes);
  switch (tools::ParseCommandLine(&app, argc, argv, message)) {
    case tools::ParsedCommandLine::Done:
      return ParseOutcome::Done;
    case tools::ParsedCommandLine::UsageError:
      return ParseOutcome::UsageError;
    case tools::ParsedCommandLine::Run:
      break;
  }
  // The count tells whether the option was given, which the value cannot: "--seconds 0" is refused
  // and not taken for a missing option. The check waits for the end of parsing because --rate may
  // come after --seconds.
  if (app.count("--seconds") > 0) {
    if (!SecondsFit(seconds, options->rate, message)) {
      return ParseOutcome::UsageError;
    }
    options->seconds = seconds;
  }
  if (app.count("--passes") > 0) options->passes = passes;
  return ParseOutcome::Render;
}

// Gives nothing when an end sample is set, as the length is then known without a run.
std::optional<RenderLimits> LengthCheckLimitsOf(const RenderOptions& options) {
  RenderLimits limits = LimitsOf(options);
  if (limits.endSample) return std::nullopt;
  // One sample past the limit tells the two cases apart: a script of exactly MaxWavFrames samples
  // ends before it, a longer one gets there.
  limits.endSample = MaxWavFrames + 1;
  return limits;
}

}  // namespace render
