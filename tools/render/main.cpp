// tonescript-render: plays a tone script into a WAV file, through the
// player's own core, on a clock that renders instead of sleeping.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "length_check.h"
#include "output_file.h"
#include "platform/core_calls.h"
#include "player_script_name.h"
#include "render/render_session.h"
#include "render/square_source.h"
#include "render_options.h"
#include "render_run.h"
#include "wav_writer.h"

namespace {

enum ExitCode { Rendered = 0, Failed = 1, BadUsage = 2 };

}  // namespace

int main(int argc, char** argv) {
  render::RenderOptions options;
  std::string message;
  switch (render::ParseRenderOptions(argc, argv, &options, &message)) {
    case render::ParseOutcome::Done:
      std::fputs(message.c_str(), stdout);
      return Rendered;
    case render::ParseOutcome::UsageError:
      std::fprintf(stderr, "tonescript-render: %s\n", message.c_str());
      return BadUsage;
    case render::ParseOutcome::Render:
      break;
  }
  const std::string opened = tools::PlayerScriptName(options.script);
  render::ServeLengthCheck(opened, options);
  if (opened != options.script) {
    std::fprintf(
        stderr, "tonescript-render: %s\n",
        tools::PlayerScriptNameWarning(options.script, opened).c_str());
  }
  if (!tools::OutputIsNoInput(options.output, {opened}, &message, "script")) {
    std::fprintf(stderr, "tonescript-render: %s\n", message.c_str());
    return BadUsage;
  }
  // Before the output is opened: a render too long for a WAV file is
  // refused without writing anything.
  if (!render::RenderFitsWav(opened, options, &message)) {
    std::fprintf(stderr, "tonescript-render: %s\n", message.c_str());
    return BadUsage;
  }
  static render::WavWriter output;
  if (!output.Create(options.output, options.rate, &message)) {
    std::fprintf(stderr, "tonescript-render: %s\n", message.c_str());
    return Failed;
  }
  static render::SquareSource tone(options.rate);
  static render::RenderSession session(options.rate, render::LimitsOf(options),
                                       &tone, &output);
  static render::RenderRun run;
  // The name the player opens: the command tail gives it to the core, and
  // the messages name it.
  run.script = opened;
  run.session = &session;
  run.output = &output;
  render::UseRenderRun(&run);
  StartProgram();
}
