/*
 * Names the warnings for the reports and totals those that decide the exit status; a Warning's
 * numeric value is its index both in the name table and in a summary's counts.
 */
#include "warnings.h"

#include <array>

namespace check {

namespace {

// Kept in the order of the Warning enumerators; too few entries would still compile, leaving empty
// names at the end.
constexpr std::array<std::string_view, WarningKindCount> Names = {
    "lowercase-keyword",  "unknown-command",
    "space-in-column-6",  "number-not-converted",
    "wait-wrapped",       "frequency-wrapped",
    "inaudible",          "ignored-tone",
    "tone-without-wait",  "tab-in-line",
    "line-cut-at-255",    "lf-without-cr",
    "text-after-ctrl-z",  "ignored-text",
    "pass-takes-no-time", "no-line-end-at-end",
};

}  // namespace

std::string_view WarningName(Warning kind) {
  return Names[static_cast<size_t>(kind)];
}

bool IsInformational(Warning kind) { return kind == Warning::NoLineEndAtEnd; }

uint64_t CountedWarnings(const ScriptSummary& summary) {
  uint64_t total = 0;
  for (size_t i = 0; i < WarningKindCount; i++) {
    if (!IsInformational(static_cast<Warning>(i))) {
      total += summary.warningCounts[i];
    }
  }
  return total;
}

}  // namespace check
