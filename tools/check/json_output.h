// The report for programs: one JSON document per script.
//
// The document is written as the lines are read, so that a large script is
// never held whole; at most a fixed number of line objects are written, and
// the summary says how many were left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "line_report.h"

namespace check {

constexpr size_t DefaultLineObjectLimit = 100000;

using Json = nlohmann::ordered_json;

// Script bytes as JSON text: each byte becomes the character of the same
// code (U+0000 to U+00FF), so that any byte survives and can be recovered.
std::string BytesAsUtf8(const std::string& bytes);

Json LineJson(const LineReport& line);
Json SummaryJson(const ScriptSummary& summary, uint64_t linesOmitted);

class JsonReport {
 public:
  JsonReport(std::ostream& out, std::string name,
             size_t lineObjectLimit = DefaultLineObjectLimit);
  void Line(const LineReport& line);
  // Ends the document.  `error` names why the script could not be read (or
  // read to its end); a script of which no line was read then gives only
  // the file name and the error.
  void Finish(const ScriptSummary& summary, const std::string& error = "");

 private:
  void Begin();

  std::ostream& out_;
  std::string name_;
  size_t lineObjectLimit_;
  uint64_t linesSeen_ = 0;
  uint64_t linesWritten_ = 0;
};

}  // namespace check
