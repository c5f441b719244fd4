// tonescript-check --fix-line-ends: scripts written with Unix line ends
// (LF alone) rewritten with the CR LF the player needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace check {

// `text` with every LF that does not follow a CR made CR LF; `changed`
// counts them.
std::string WithCrLfLineEnds(const std::string& text, size_t* changed);

// Rewrites each script in place, safely (replace_file.h), keeping its mode
// and owner; a script that needs no change is left untouched.  Says what it
// did for each on standard output and why it could not on standard error.
// Returns 0, or 2 when a script could not be rewritten or none was given.
int FixLineEnds(const std::vector<std::string>& scripts);

}  // namespace check
