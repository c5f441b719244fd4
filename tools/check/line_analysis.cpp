/*
 * Works out a line's frequency, divisor, pitch and wait, and only then asks for its warnings,
 * because FindWarnings reads those results.
 */
#include "line_analysis.h"

#include "sound/duration.h"
#include "sound/pitch.h"

namespace check {

namespace {

void DescribeTone(const LineInput& input, LineReport* report) {
  uint16_t frequency = ToneFrequency(input.first);
  report->frequency = frequency;
  // Divisor and pitch are set together or not at all; the warnings take a missing divisor as a
  // tone that is ignored.
  if (frequency > HighestIgnoredFrequency) {
    uint16_t divisor = TimerDivisor(frequency);
    report->divisor = divisor;
    report->pitchHz = DivisorHz(divisor);
  }
  report->waitMs = CommandDuration(input.second);
}

}  // namespace

LineReport DescribeLine(const LineInput& input) {
  LineReport report;
  static_cast<LineFields&>(report) = input;
  if (input.action == ToneCommand) DescribeTone(input, &report);
  if (input.action == WaitCommand) {
    report.waitMs = CommandDuration(input.first);
  }
  report.warnings = FindWarnings(input, report);
  return report;
}

}  // namespace check
