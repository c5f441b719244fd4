// The command line of tonescript-import.
#pragma once

#include <string>

#include "melody_import.h"

namespace melody {

struct ImportOptions {
  std::string input;
  std::string output;
  ImportSettings settings;
  // Every warning, not one line for each kind.
  bool verbose = false;
};

enum class ParseOutcome { Import, Done, UsageError };

// Parses the arguments.  On Done (--help, --version) `message` is the text
// for standard output, on UsageError the complaint for standard error.
ParseOutcome ParseImportOptions(int argc, const char* const* argv,
                                ImportOptions* options, std::string* message);

}  // namespace melody
