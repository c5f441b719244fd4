// For the checker's tests: a script given as its bytes, checked as
// tonescript-check checks a file.
#pragma once

#include <string>

#include "scratch_directory.h"
#include "script_check.h"

namespace check {

// Every line report of `content`, and the result, read from a scratch file
// that is gone again on return.
inline CheckedScript CheckText(const std::string& content) {
  testing_support::ScratchDirectory files;
  return CheckScriptToList(files.Write(content));
}

}  // namespace check
