// The report for a reader: each line as the player reads it, its warnings
// in the FILE:LINE: form that editors jump to, and the summary.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "line_report.h"

namespace check {

struct TextOptions {
  bool quiet = false;   // warnings only
  bool colour = false;  // ANSI colours, for a terminal
};

// The script's name is shown as ShownName shows it.
class TextReport {
 public:
  TextReport(std::ostream& out, std::string name, TextOptions options);
  void Line(const LineReport& line);
  void Summary(const ScriptSummary& summary);

 private:
  std::string Location(uint64_t line,
                       std::optional<uint32_t> column = std::nullopt) const;
  void Warnings(const LineReport& line);

  std::ostream& out_;
  std::string name_;
  TextOptions options_;
};

// "tone: 440 Hz, divisor 2711, heard at 440.13 Hz, then waits 500 ms", and
// the like for a WAIT and for a line that does nothing.
std::string DescribeAction(const LineReport& line);

}  // namespace check
