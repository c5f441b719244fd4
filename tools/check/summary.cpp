#include "summary.h"

namespace check {

void SummaryBuilder::Add(const LineReport& line) {
  summary_.lines++;
  if (line.action != NoCommand) summary_.actingLines++;
  // A tone starts sounding before its line's wait.
  if (line.pitchHz) {
    if (!summary_.firstSoundMs) summary_.firstSoundMs = summary_.passMs;
    // Nothing ever silences the speaker: the last pitch of a pass holds
    // through the rewind.
    summary_.rewindPitchHz = line.pitchHz;
  }
  if (line.waitMs) summary_.passMs += *line.waitMs;
  for (const Finding& finding : line.warnings) {
    summary_.warningCounts[static_cast<size_t>(finding.kind)]++;
  }
}

void SummaryBuilder::SetBytesRead(uint64_t bytesRead) {
  summary_.bytesRead = bytesRead;
}

}  // namespace check
