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
enum class ScriptEnd { EndOfFile, CtrlZ, ByteLimit };

struct LineInput {
  uint64_t number = 0;
  uint32_t offset = 0;
  // The line as ReadScriptLine gave it, before CutLineFields upper-cases it.
  std::string text;
  // The core's fields, numbers and action for the line.
  std::string command;
  std::string firstText;
  std::string secondText;
  int32_t first = 0;
  int32_t second = 0;
  NumberOutcome firstOutcome = NumberEmpty;
  NumberOutcome secondOutcome = NumberEmpty;
  Action action = Action::Nothing;
  // The line's length in the file without its line end, the part the
  // reader dropped included.
  uint32_t fileLength = 0;
  LineEnd lineEnd = LineEnd::None;
  // An LF anywhere in the line, in the part kept or the part dropped.
  bool hasLineFeed = false;
  bool isLast = false;
  // For the last line: what ends the script, where (the Ctrl-Z's offset),
  // and whether any byte follows a Ctrl-Z.
  ScriptEnd scriptEnd = ScriptEnd::EndOfFile;
  uint32_t endOffset = 0;
  bool textAfterCtrlZ = false;
};

}  // namespace check
