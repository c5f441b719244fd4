// tonescript-check --fix-line-ends: scripts written with Unix line ends
// (LF alone) rewritten with the CR LF the player needs.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace check {

// `text` with every LF that does not follow a CR made CR LF; `changed`
// counts them.
std::string WithCrLfLineEnds(const std::string& text, size_t* changed);

// Rewrites each script in place, safely (output_file.h), keeping its mode,
// owner, extended attributes and access list; a script that needs no change
// is left untouched.  A script another program changes while it is
// rewritten is read again, up to a few times, and never loses that change.
// Says what it did for each on `report` and why it could not on standard
// error.  Returns 0, or 2 when a script could not be rewritten or none was
// given.
int FixLineEnds(const std::vector<std::string>& scripts, std::ostream& report);

}  // namespace check
