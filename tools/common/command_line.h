// The command line of a companion program, parsed by CLI11 as they all
// parse it: --help and --version answered on standard output, a mistake
// told with a pointer to --help.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace tools {

enum class ParsedCommandLine {
  Run,         // the options are in what `app` declares
  Done,        // --help or --version: `message` is for standard output
  UsageError,  // `message` is the complaint for standard error
};

// Declares --version last and parses `argv` into `app`, whose name heads
// the version line ("tonescript-render 0.1.0").
ParsedCommandLine ParseCommandLine(CLI::App* app, int argc,
                                   const char* const* argv,
                                   std::string* message);

}  // namespace tools
