// What a line does when the player executes it, and what it does silently.
#pragma once

#include <vector>

#include "line_input.h"
#include "line_report.h"

namespace check {

// The report of a line: its fields, what it does, and its warnings.
LineReport DescribeLine(const LineInput& input);

// The warnings of a line whose action, frequency and wait are worked out.
std::vector<Finding> FindWarnings(const LineInput& input,
                                  const LineReport& report);

}  // namespace check
