/*
 * Turns the outcome of a CLI11 parse, which arrives as exceptions, into a result and a message for
 * the caller to print. Help and version are caught before ParseError, their base class, which
 * would otherwise take them as mistakes.
 */
#include "command_line.h"

namespace tools {

ParsedCommandLine ParseCommandLine(CLI::App* app, int argc,
                                   const char* const* argv,
                                   std::string* message) {
  app->set_version_flag("--version", app->get_name() + " " TONESCRIPT_VERSION,
                        "Print the version and exit");
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    *message = app->help();
    return ParsedCommandLine::Done;
  } catch (const CLI::CallForVersion&) {
    *message = app->get_name() + " " TONESCRIPT_VERSION "\n";
    return ParsedCommandLine::Done;
  } catch (const CLI::ParseError& error) {
    *message = std::string(error.what()) + "\nRun with --help for more.";
    return ParsedCommandLine::UsageError;
  }
  return ParsedCommandLine::Run;
}

}  // namespace tools
