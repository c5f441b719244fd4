// tonescript-check --svg: the picture of one pass of a script, written to a
// file (or to standard output for "-"), with the warnings as -q gives them
// on `warnings` (none when the picture goes to standard output).
#pragma once

#include <ostream>
#include <string>

namespace check {

// The checker's exit status: 0, 1 with warnings, 2 when the script cannot
// be read or the picture cannot be written.
int WritePassPicture(const std::string& script, const std::string& output,
                     bool colour, std::ostream& warnings);

}  // namespace check
