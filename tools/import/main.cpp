// tonescript-import: makes a tone script of a melody, a MIDI file or an
// RTTTL ringtone.
#include <cstdio>
#include <string>

#include "import_options.h"
#include "melody_files.h"
#include "melody_import.h"

namespace {

constexpr const char* ProgramName = "tonescript-import";

enum ExitCode { Imported = 0, NotWritten = 1, Refused = 2 };

std::string Shown(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

void Say(const std::string& input, const std::string& where,
         const std::string& text) {
  std::string place = where.empty() ? "" : where + ": ";
  std::fprintf(stderr, "%s: %s: %s%s\n", ProgramName, Shown(input).c_str(),
               place.c_str(), text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  melody::ImportOptions options;
  std::string message;
  switch (melody::ParseImportOptions(argc, argv, &options, &message)) {
    case melody::ParseOutcome::Done:
      std::fputs(message.c_str(), stdout);
      return std::fflush(stdout) == 0 ? Imported : NotWritten;
    case melody::ParseOutcome::UsageError:
      std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
      return Refused;
    case melody::ParseOutcome::Import:
      break;
  }
  std::string bytes;
  if (!melody::ReadMelodyFile(options.input, &bytes, &message)) {
    Say(options.input, "", message);
    return Refused;
  }
  if (melody::SameFile(options.input, options.output)) {
    Say(options.input, "",
        "is the output too; writing it would destroy the melody: give "
        "another output");
    return Refused;
  }
  melody::ImportResult result;
  melody::Problem problem;
  if (!melody::ImportMelody(bytes, options.settings, &result, &problem)) {
    Say(options.input, problem.where, problem.why);
    return Refused;
  }
  for (const melody::Warning& warning : result.warnings) {
    Say(options.input, warning.where, "warning: " + warning.text);
  }
  if (!melody::WriteScriptFile(options.output, result.script, &message)) {
    std::fprintf(
        stderr, "%s: cannot write %s: %s\n", ProgramName,
        options.output == "-" ? "standard output" : options.output.c_str(),
        message.c_str());
    return NotWritten;
  }
  return Imported;
}
