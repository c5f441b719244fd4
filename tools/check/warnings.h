// The names of the warnings, as the text and JSON reports give them.
#pragma once

#include <string_view>

#include "line_report.h"

namespace check {

std::string_view WarningName(Warning kind);

// An informational warning is reported but does not make the exit status 1:
// the player handles the case well.
bool IsInformational(Warning kind);

// The warnings of a summary that count for the exit status.
uint64_t CountedWarnings(const ScriptSummary& summary);

}  // namespace check
