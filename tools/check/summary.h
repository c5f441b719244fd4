// The summary of one pass through a script, gathered line by line.
#pragma once

#include "line_report.h"

namespace check {

class SummaryBuilder {
 public:
  void Add(const LineReport& line);
  void SetBytesRead(uint64_t bytesRead);
  const ScriptSummary& Summary() const { return summary_; }

 private:
  ScriptSummary summary_;
};

}  // namespace check
