// A picture of one pass through a script, pitch over time, as an SVG
// document: each tone a bar at the pitch really heard on a logarithmic axis
// with note names, silence left empty, the time in seconds, the line of
// every bar and warning on hover (<title>), and the join into the next pass,
// where the last pitch sounds on through the rewind.
//
// It only turns the checker's line reports into text: no files, no
// terminal, no options, so the same code draws for the command line and for
// a browser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "line_report.h"

namespace check {

class PassPicture {
 public:
  // A huge script still gives a picture of bounded size: the lines after
  // these many bars or warning marks are counted but not drawn.
  static constexpr size_t MaxBars = 20000;
  static constexpr size_t MaxMarks = 2000;

  // Give every line of one pass in order, as CheckScript reports them.
  void Add(const LineReport& line);
  // The whole SVG document; `name` is the script's name for the heading.
  std::string Svg(const ScriptSummary& summary, const std::string& name) const;

  // One stretch of time spent by one line's wait, at the pitch then
  // sounding (none: silence).
  struct Bar {
    uint64_t startMs = 0;
    uint64_t lengthMs = 0;
    std::optional<double> pitchHz;
    uint64_t line = 0;       // the line whose wait this is
    uint64_t pitchLine = 0;  // the TONE line that set the pitch
    std::string text;        // the line as read
  };
  // A line's warnings, at the time the line is reached.
  struct Mark {
    uint64_t atMs = 0;
    uint64_t line = 0;
    bool notesOnly = false;
    std::string text;  // "NAME: DETAIL" of each warning, one per line
  };

  const std::vector<Bar>& Bars() const { return bars_; }
  const std::vector<Mark>& Marks() const { return marks_; }
  // The pitch that sounds without end when no line of the pass waits: the
  // player rereads the script at once, and the last pitch set holds.
  std::optional<Bar> HeldPitch(const ScriptSummary& summary) const;

 private:
  std::vector<Bar> bars_;
  std::vector<Mark> marks_;
  uint64_t timeMs_ = 0;
  std::optional<double> pitchHz_;
  uint64_t pitchLine_ = 0;
  std::string pitchText_;  // the line that set the pitch, as read
  uint64_t linesNotDrawn_ = 0;
};

// The picture of the lines of one pass and their summary.
std::string DrawPass(const std::vector<LineReport>& lines,
                     const ScriptSummary& summary, const std::string& name);

// "A4", "C#5": the note nearest to a pitch in equal temperament (A4 = 440
// Hz), and how far off it is in cents (-50 to +50).
std::string NoteName(double pitchHz);
int CentsFromNote(double pitchHz);

}  // namespace check
