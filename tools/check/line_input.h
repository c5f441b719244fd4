// What the checker gathers about one line while the core reads it: the
// core's fields and numbers, and the facts of the raw bytes around them.
#pragma once

#include <cstdint>
#include <string>

#include "line_report.h"
#include "script/parse_number.h"

namespace check {

// How the line ended in the file.
enum class LineEnd { Cr, CrLf, None };

// What stopped the reader after the last line.
enum class ScriptEnd { EndOfFile, CtrlZ };

// The fields are the core's, for the line as ReadScriptLine gave it (before
// CutLineFields upper-cases it).
struct LineInput : LineFields {
  NumberOutcome firstOutcome = NumberEmpty;
  NumberOutcome secondOutcome = NumberEmpty;
  // The line's length in the file without its line end, the part the
  // reader dropped included.
  uint64_t fileLength = 0;
  LineEnd lineEnd = LineEnd::None;
  // An LF anywhere in the line, in the part kept or the part dropped.
  bool hasLineFeed = false;
  bool isLast = false;
  // For the last line: what ends the script, where (the Ctrl-Z's offset),
  // and whether any byte follows a Ctrl-Z.
  ScriptEnd scriptEnd = ScriptEnd::EndOfFile;
  uint64_t endOffset = 0;
  bool textAfterCtrlZ = false;
};

}  // namespace check
