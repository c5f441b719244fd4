#include "line_analysis.h"

#include "sound/speaker.h"
#include "sound/wait.h"

namespace check {

namespace {

// StartTone takes the low 16 bits of the number.
uint16_t ToneFrequency(int32_t number) {
  return static_cast<uint16_t>(static_cast<uint32_t>(number));
}

void DescribeTone(const LineInput& input, LineReport* report) {
  uint16_t frequency = ToneFrequency(input.first);
  report->frequency = frequency;
  if (frequency > HighestIgnoredFrequency) {
    uint16_t divisor = TimerDivisor(frequency);
    report->divisor = divisor;
    report->pitchHz = static_cast<double>(TimerClockHz) / divisor;
  }
  report->waitMs = CommandDuration(input.second);
}

}  // namespace

LineReport DescribeLine(const LineInput& input) {
  LineReport report;
  report.number = input.number;
  report.offset = input.offset;
  report.text = input.text;
  report.command = input.command;
  report.firstText = input.firstText;
  report.secondText = input.secondText;
  report.first = input.first;
  report.second = input.second;
  report.action = input.action;
  if (input.action == Action::Tone) DescribeTone(input, &report);
  if (input.action == Action::Wait) {
    report.waitMs = CommandDuration(input.first);
  }
  report.warnings = FindWarnings(input, report);
  return report;
}

}  // namespace check
