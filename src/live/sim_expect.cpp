#include "live/sim_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace live::sim {

namespace {

constexpr double Near = 1e6;  // A sound time this close to a gap's edge.

// The lines heard as tones: those that sound for some time.
std::vector<std::size_t> ToneLines(const SimPlayer& player) {
  std::vector<std::size_t> lines;
  for (std::size_t line = 0; line < player.Lines(); ++line) {
    if (player.At(line).divisor != 0 && player.At(line).length > 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Of `lines`, the one whose end sounds nearest `end`.
std::size_t EndingNear(const SimPlayer& player,
                       const std::vector<std::size_t>& lines, double end) {
  std::size_t best = 0;
  double distance = std::numeric_limits<double>::infinity();
  for (std::size_t index = 0; index < lines.size(); ++index) {
    double off =
        std::fabs(end - static_cast<double>(player.Moment(lines[index] + 1)));
    if (off < distance) {
      distance = off;
      best = index;
    }
  }
  return best;
}

}  // namespace

void ExpectLinesInPlace(const SimPlayer& player, const std::vector<Tone>& tones,
                        double latency, double tolerance, Gap gap,
                        double settling) {
  const double tail = ToneTail() * 1e9 / 48000.0;
  const std::vector<std::size_t> lines = ToneLines(player);
  const std::size_t none = std::numeric_limits<std::size_t>::max();
  std::size_t previous = none;
  double previousStart = 0.0, previousEnd = 0.0;
  const double first = static_cast<double>(player.Moment(0)) + latency;
  const double before = latency;
  for (std::size_t index = 0; index < tones.size(); ++index) {
    const Tone& tone = tones[index];
    bool afterGap = tone.start > gap.from;
    latency = before + (afterGap ? gap.shift : 0.0);
    double end = tone.end - tail;
    // The line the gap cut goes on after it; what the card played of its
    // buffer after the gap is no line's.
    bool inGap = tone.end > gap.from - Near && tone.end < gap.to + Near;
    if (inGap) continue;
    bool resumed =
        (tone.start > gap.from - Near && tone.start < gap.to + Near) ||
        index == 0;
    std::size_t which = EndingNear(player, lines, end - latency);
    std::size_t line = lines[which];
    bool crossed = afterGap && previousStart <= gap.from;
    bool settled = tone.start - first >= settling &&
                   !(afterGap && tone.start < gap.to + gap.settling);
    if (previous != none && !crossed) {
      EXPECT_EQ(which, previous + 1) << "tone " << index << ": a line left out";
      // The silence before it kept its length.
      if (settled) {
        EXPECT_NEAR(tone.start - previousEnd,
                    static_cast<double>(player.Moment(line) -
                                        player.Moment(lines[previous] + 1)),
                    tolerance)
            << "tone " << index << " (line " << line << ") starts in place";
      }
    }
    previous = which;
    previousStart = tone.start;
    previousEnd = end;
    // A jump of the sound (it skipped) shortens the line it falls in.
    bool spans = tone.start < gap.from && tone.end > gap.to;
    if (!settled || resumed || spans) continue;
    EXPECT_NEAR(end - tone.start, static_cast<double>(player.At(line).length),
                tolerance)
        << "tone " << index << " (line " << line << ") lasts its line";
  }
}

double HalfCycleOf(uint16_t divisor) {
  return 48000.0 * divisor / 1193181.0 / 2.0;
}

}  // namespace live::sim
