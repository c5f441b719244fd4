// tonescript-import: makes a tone script of a melody, a MIDI file or an
// RTTTL ringtone.
#include <cstdio>
#include <string>
#include <vector>

#include "import_options.h"
#include "melody_files.h"
#include "melody_import.h"
#include "output_file.h"
#include "shown_name.h"

namespace {

constexpr const char* ProgramName = "tonescript-import";

enum ExitCode { Imported = 0, NotWritten = 1, Refused = 2 };

std::string Shown(const std::string& path) {
  return path == "-" ? "standard input" : tools::ShownName(path);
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
  melody::ImportResult result;
  melody::Problem problem;
  if (!melody::ImportMelody(bytes, options.settings, &result, &problem)) {
    Say(options.input, problem.where, problem.why);
    return Refused;
  }
  for (const melody::Warning& warning : result.warnings) {
    Say(options.input, warning.where, "warning: " + warning.text);
  }
  // Standard input was read whole: writing its file loses nothing.
  std::vector<std::string> inputs;
  if (options.input != "-") inputs.push_back(options.input);
  switch (tools::WriteWholeOutput(options.output, result.script, inputs,
                                  &message, "melody")) {
    case tools::WriteResult::Written:
      return Imported;
    case tools::WriteResult::Refused:
      std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
      return Refused;
    case tools::WriteResult::Failed:
      break;
  }
  std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
  return NotWritten;
}
