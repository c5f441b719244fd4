// What the checker finds out about a script: one report per line as the
// player reads it, and a summary of one pass through the script.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sound/command_kind.h"

namespace check {

// The things the player does silently that a script's writer probably did
// not mean, in the order of the summary's counts.
enum class Warning {
  LowercaseKeyword,
  UnknownCommand,
  SpaceInColumn6,
  NumberNotConverted,
  WaitWrapped,
  FrequencyWrapped,
  Inaudible,
  IgnoredTone,
  ToneWithoutWait,
  TabInLine,
  LineCutAt255,
  LfWithoutCr,
  TextAfterCtrlZ,
  IgnoredText,
  PassTakesNoTime,
  NoLineEndAtEnd,
};
constexpr size_t WarningKindCount =
    static_cast<size_t>(Warning::NoLineEndAtEnd) + 1;

// One warning of a line, with what a reader needs to act on it.
struct Finding {
  Warning kind;
  std::string detail;
  // Where in the line, from 1, for a warning about one place in it.
  std::optional<uint32_t> column = std::nullopt;
  bool operator==(const Finding& other) const {
    return kind == other.kind && detail == other.detail;
  }
};

// A line as the core read and cut it, and what its command step does.
struct LineFields {
  uint64_t number = 0;  // from 1
  uint64_t offset = 0;  // of the line's first byte in the file
  std::string text;     // as read: at most 255 bytes, case as written
  std::string command;
  std::string firstText;
  std::string secondText;
  int32_t first = 0;
  int32_t second = 0;
  CommandKind action = NoCommand;
};

struct LineReport : LineFields {
  // A TONE's frequency, its low 16 bits.
  std::optional<uint16_t> frequency;
  // Only for a TONE that sounds (19 Hz and up).
  std::optional<uint16_t> divisor;
  std::optional<double> pitchHz;
  // Only for TONE and WAIT: the wait after the 32-bit wrap, its low 16 bits.
  std::optional<uint16_t> waitMs;
  std::vector<Finding> warnings;
};

struct ScriptSummary {
  uint64_t lines = 0;
  uint64_t actingLines = 0;
  uint64_t passMs = 0;
  // From the start to the first TONE that sounds; none when no TONE sounds.
  std::optional<uint64_t> firstSoundMs;
  // The pitch that sounds on through the rewind into the next pass.
  std::optional<double> rewindPitchHz;
  std::array<uint64_t, WarningKindCount> warningCounts{};
  // The whole script is read, whatever its size.
  uint64_t bytesRead = 0;

  bool ContinuousAcrossRewind() const { return rewindPitchHz.has_value(); }
};

}  // namespace check
