// The player's --help and --version: the two arguments every command is
// expected to answer.  A script may have either name, so they count only
// where no file of that name exists.
#pragma once

namespace posix {

// Prints the usage or the version to standard output and returns true when
// the only argument is --help or --version and no file has that name; else
// returns false and the script is played.
bool AnswerProgramInfo(int argc, const char* const* argv);

}  // namespace posix
