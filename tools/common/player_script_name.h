// The script the player reads when it is given a name: the tools read that
// one too, and say so when it is not the name the user typed.
#pragma once

#include <string>

namespace tools {

// The name the player opens when `typed` is its command line: the first
// argument (codes 0 to 32 separate arguments, so leading blanks are
// skipped), at most its first 79 characters, or "page.ra" when there is
// none.
std::string PlayerScriptName(const std::string& typed);

// The warning for a name that the player reads as `opened`, to follow
// "PROGRAM: ", both names quoted (shown_name.h).
std::string PlayerScriptNameWarning(const std::string& typed,
                                    const std::string& opened);

}  // namespace tools
