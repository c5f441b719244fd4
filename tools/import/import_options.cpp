/*
 * Declares the tool's arguments to CLI11, bound directly to the fields of an ImportOptions, then
 * runs the shared command-line parser and translates its outcome for the caller. Range checks are
 * part of the declarations, so a number out of range is refused while parsing, before the import
 * sees it.
 */
#include "import_options.h"

#include <CLI/CLI.hpp>

#include "command_line.h"

namespace melody {

namespace {

const char* const Description =
    "Makes a tone script of a melody: a Standard MIDI File (format 0 or 1) "
    "or an RTTTL ringtone (name:d=4,o=5,b=125:8e6,8d6,...).\n"
    "One voice, by default the highest note sounding at each moment, every "
    "note at the pitch the PC speaker sounds nearest to it, one TONE line "
    "a note, each line ending at its note's end rounded to 10 ms.  A rest "
    "sounds 66,288 Hz, far above hearing (with --legato the note before "
    "goes on).\n"
    "Exit status: 0 written (warnings go to standard error), 1 the output "
    "could not be written (a full disk, a file-size limit), 2 the input is "
    "not a melody read here or the command line is wrong.\n"
    "A name that starts with - goes after --.";

// CLI11 keeps references to the bound fields and fills them during the parse, so the options must
// outlive the app's use. A field whose option is not given keeps its default.
void DeclareOptions(CLI::App* app, ImportOptions* options) {
  // Names without dashes are positional and filled in the order declared: swapping these two calls
  // would swap input and output.
  app->add_option("INPUT", options->input,
                  "The MIDI file or RTTTL ringtone, - for standard input")
      ->required();
  app->add_option("OUTPUT", options->output,
                  "The tone script to write, - for standard output")
      ->required();
  // It has to be a reference: values parsed into a copy would be lost on return.
  ImportSettings& settings = options->settings;
  // Both ends of a range are allowed, so 1 passes and 0 is refused.
  app->add_option("--track", settings.track,
                  "Read only this track of a MIDI file (1 is the first)")
      ->type_name("N")
      ->check(CLI::Range(1, 65535));
  app->add_option("--channel", settings.channel,
                  "Read only this MIDI channel (1 to 16); without it every "
                  "channel but 10, the drums")
      ->type_name("N")
      ->check(CLI::Range(1, 16));
  app->add_option("--transpose", settings.transpose,
                  "Shift every note by this many semitones (-48 to 48)")
      ->type_name("SEMITONES")
      ->check(CLI::Range(-48, 48));
  app->add_flag("--legato", settings.legato,
                "Hold the note before a rest through it instead of sounding "
                "a pitch above hearing");
  app->add_flag("--verbose", options->verbose,
                "Tell every warning, not one line for each kind with the "
                "count and the first places");
}

}  // namespace

ParseOutcome ParseImportOptions(int argc, const char* const* argv,
                                ImportOptions* options, std::string* message) {
  CLI::App app(Description, "tonescript-import");
  DeclareOptions(&app, options);
  // There is no default case: an outcome added to the parser but not here would fall through to
  // Import.
  switch (tools::ParseCommandLine(&app, argc, argv, message)) {
    case tools::ParsedCommandLine::Done:
      return ParseOutcome::Done;
    case tools::ParsedCommandLine::UsageError:
      return ParseOutcome::UsageError;
    case tools::ParsedCommandLine::Run:
      break;
  }
  return ParseOutcome::Import;
}

}  // namespace melody
