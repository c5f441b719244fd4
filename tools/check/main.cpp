// tonescript-check: shows how the player reads a tone script, line by line,
// and warns about what the player will do silently.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "fix_line_ends.h"
#include "json_output.h"
#include "picture_file.h"
#include "player/command_line.h"
#include "player_script_name.h"
#include "quoted_text.h"
#include "report_output.h"
#include "script_check.h"
#include "text_output.h"
#include "warnings.h"

namespace {

constexpr const char* ProgramName = "tonescript-check";

// The values are the exit codes and rise with severity, which lets main keep the worst result by
// comparing them.
enum CheckStatus { NoWarnings = 0, Warnings = 1, Unreadable = 2 };

struct Options {
  std::vector<std::string> scripts;
  bool json = false;
  bool quiet = false;
  std::string svg;
  bool fixLineEnds = false;
};

// The report goes to standard output through a buffer that keeps the
// reason of a failed write.
check::ReportBuffer reportBuffer(STDOUT_FILENO);
// Declared after the buffer it points to, so that it is constructed later and destroyed first.
std::ostream report(&reportBuffer);

// NO_COLOR set to an empty string counts as not set.
bool ColourWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  bool refused = noColour != nullptr && noColour[0] != '\0';
  return !refused && isatty(STDOUT_FILENO);
}

void Complain(const std::string& script, const std::string& reason) {
  // Standard error does not pass through the report's buffer, so flushing first keeps the message
  // after the report lines it follows.
  report.flush();
  std::cerr << ProgramName << ": " << check::ShownName(script) << ": " << reason
            << '\n';
}

// A report that could not be written is a failure, never a result.
bool ReportWritten() {
  // A full disk may show only when the buffered bytes go out, so the error is looked at after the
  // flush.
  report.flush();
  if (reportBuffer.Error() == 0) return true;
  std::cerr << ProgramName << ": cannot write the report: "
            << std::strerror(reportBuffer.Error()) << '\n';
  return false;
}

// Said at once, before a script's open could take the free descriptor.
bool StandardOutputOpen() {
#ifdef _WIN32
  if (_get_osfhandle(STDOUT_FILENO) != -1) return true;
#else
  // Only asks for the descriptor's flags. If 1 were free, the next open would get it, being the
  // lowest free number, and the report would be written to that file.
  if (fcntl(STDOUT_FILENO, F_GETFD) != -1) return true;
#endif
  std::cerr << ProgramName
            << ": cannot write the report: standard output is closed\n";
  return false;
}

CheckStatus StatusOf(const check::CheckResult& result) {
  // A read error outranks warnings, since the summary then covers only the lines read before it.
  if (result.error != 0) return Unreadable;
  return check::CountedWarnings(result.summary) > 0 ? Warnings : NoWarnings;
}

// The checker reads the script the player reads, and names it so from then
// on; a name the player would read otherwise is said so, with the name read.
std::string OpenedName(const std::string& script) {
  std::string opened = tools::PlayerScriptName(script);
  if (opened == script) return opened;
  report.flush();
  std::cerr << ProgramName << ": "
            << tools::PlayerScriptNameWarning(script, opened) << '\n';
  return opened;
}

// Lines are written while the script is being read, so after a read error those already reported
// stay and the complaint takes the place of the summary.
CheckStatus CheckAsText(const std::string& script,
                        const check::TextOptions& options) {
  check::TextReport text(report, script, options);
  check::CheckResult result = check::CheckScript(
      script, [&](const check::LineReport& line) { text.Line(line); });
  if (result.error != 0) {
    Complain(script, std::strerror(result.error));
  } else {
    text.Summary(result.summary);
  }
  return StatusOf(result);
}

CheckStatus CheckAsJson(const std::string& script) {
  check::JsonReport json(report, script);
  check::CheckResult result = check::CheckScript(
      script, [&](const check::LineReport& line) { json.Line(line); });
  // Copied into a string at once, because a later strerror call may overwrite the text it
  // returned.
  std::string error = result.error != 0 ? std::strerror(result.error) : "";
  // Called after a failed read as well, so that the document is closed and carries the error; the
  // same reason then goes to standard error for a person to see.
  json.Finish(result.summary, error);
  if (!error.empty()) Complain(script, error);
  return StatusOf(result);
}

// CLI11 keeps references to the fields of `options` and fills them during parse, so the struct
// must still exist then. Contradicting flags are refused there through the excludes calls, before
// main sees them.
void DeclareOptions(CLI::App* app, Options* options) {
  app->add_option("SCRIPT", options->scripts,
                  std::string("Tone scripts to check (default: ") +
                      DefaultScriptName + ", as the player)")
      ->type_name("");
  // Kept in a variable because the options declared below name it as the one they exclude.
  CLI::Option* json = app->add_flag(
      "--json", options->json,
      "Write one JSON document per script instead of text (see the man "
      "page for its keys)");
  app->add_flag("-q,--quiet", options->quiet,
                "Write only the warnings, one per line as FILE:LINE: "
                "warning: NAME: DETAIL")
      ->excludes(json);
  app->add_option("--svg", options->svg,
                  "Draw one pass of the script, pitch over time, as an SVG "
                  "picture in OUT.svg (- for standard output); the warnings "
                  "as with -q")
      ->type_name("OUT.svg")
      ->excludes(json);
  // Excludes --svg by its name, which CLI11 looks up among the options already added, so this has
  // to come after that one.
  app->add_flag("--fix-line-ends", options->fixLineEnds,
                "Rewrite each script in place so that every LF without a CR "
                "becomes CR LF")
      ->excludes(json)
      ->excludes("--svg");
  app->set_version_flag("--version",
                        std::string(ProgramName) + " " + TONESCRIPT_VERSION,
                        "Print the version and exit");
  app->footer(
      "For every line it shows the byte offset, the command and number "
      "fields as the player cuts them, the numbers, and what the line does "
      "(tone, wait or nothing), then warnings; at the end a summary of one "
      "pass.  Nothing is played or changed, but by --fix-line-ends.\n\n"
      "Exit status: 0 no warnings, 1 warnings, 2 a script could not be "
      "read or rewritten, the report could not be written, or the command "
      "line is wrong.\n"
      "Colour only on a terminal, and never when NO_COLOR is set.  A "
      "script whose name starts with - goes after --.\n\n"
      "Example: tonescript-check -q page.ra   (silent when the player will "
      "read every line as meant)\n"
      "See tonescript-check(1) for every warning and the JSON keys.");
}

}  // namespace

// Parses the command line, then takes one of three ways: rewrite the scripts, draw one of them, or
// check each as text or JSON. Each way has its output confirmed by ReportWritten, so a lost report
// turns any result into 2.
int main(int argc, char** argv) {
  CLI::App app{
      "Shows how the tone player reads a script, line by line, and warns "
      "about what it will do silently.",
      ProgramName};
  Options options;
  DeclareOptions(&app, &options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version arrive here too, as exceptions with exit code 0; exit prints their text
    // or the error message.
    int exitCode = app.exit(error);
    // Flushed here so that a failed write of the help text shows in the stream's state while the
    // status can still be changed.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << ProgramName << ": cannot write to standard output\n";
      return Unreadable;
    }
    // CLI11 has its own number for each kind of error; they are all folded into 2, because 1 means
    // warnings here.
    return exitCode == 0 ? NoWarnings : Unreadable;
  }
  if (!StandardOutputOpen()) return Unreadable;
    // A file-size limit (ulimit -f) fails the write like a full disk, and is
    // reported like one, instead of ending the checker.
#ifdef SIGXFSZ
  signal(SIGXFSZ, SIG_IGN);
#endif
  // Comes before the default name is filled in: without operands FixLineEnds gets an empty list
  // and refuses, instead of rewriting the default script.
  if (options.fixLineEnds) {
    int status = check::FixLineEnds(options.scripts, report);
    return ReportWritten() ? status : Unreadable;
  }
  if (options.scripts.empty()) options.scripts.push_back(DefaultScriptName);
  if (!options.svg.empty()) {
    // The default name has been added by now, so the list is never empty and this refuses two or
    // more scripts.
    if (options.scripts.size() != 1) {
      std::cerr << ProgramName << ": --svg draws one script\n";
      return Unreadable;
    }
    // The result uses the same numbers as CheckStatus: 0, 1 with warnings, 2 on failure.
    int status = check::WritePassPicture(OpenedName(options.scripts[0]),
                                         options.svg, ColourWanted(), report);
    return ReportWritten() ? status : Unreadable;
  }

  check::TextOptions text{options.quiet, ColourWanted()};
  int status = NoWarnings;
  for (size_t i = 0; i < options.scripts.size(); i++) {
    const std::string& script = options.scripts[i];
    // A blank line parts the text reports of two scripts; JSON documents and the one-per-line
    // warnings follow each other without it.
    if (i > 0 && !options.json && !options.quiet) report << '\n';
    // The name as the player reads it is used from here on, both to open the script and to label
    // its report.
    const std::string opened = OpenedName(script);
    CheckStatus result =
        options.json ? CheckAsJson(opened) : CheckAsText(opened, text);
    // Keeps the highest status and goes on after an unreadable script: results of 1, 2 and 0 end
    // as 2.
    if (result > status) status = result;
    // Asked after each script, so that a full disk or closed pipe ends the run before the next
    // script is read.
    if (!ReportWritten()) return Unreadable;
  }
  return status;
}
