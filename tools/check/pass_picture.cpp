/*
 * Turns the line reports of one pass into an SVG document held in a string. Adding lines in order
 * moves a running clock and a current pitch forward, and stores bars for waits and marks for
 * warnings. When the document is asked for, the stored lines and the summary decide how much of
 * the next pass to show, then the pitch and time axes, and then a drawing object appends elements
 * to one body of text. Later elements cover earlier ones, and the last bar's pitch and end carry
 * over to the next, so the order of the drawing calls matters.
 */
#include "pass_picture.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "quoted_text.h"
#include "warnings.h"

namespace check {

namespace {

// Sizes are in SVG units. The margins below leave a plot from 64 to 936 across and from 56 to 352
// down; headings, note names and tick labels sit outside it.
constexpr double Width = 960;
constexpr double Height = 400;
constexpr double PlotLeft = 64;
constexpr double PlotRight = Width - 24;
constexpr double PlotTop = 56;
constexpr double PlotBottom = Height - 48;
constexpr double BarHeight = 8;
constexpr double MarkSize = 7;
constexpr int SemitonesPerOctave = 12;
constexpr int MidiA4 = 69;
constexpr double HzA4 = 440;
// The narrowest pitch range drawn, so one tone does not fill the height.
constexpr int LeastSemitones = 12;
// Up to this range every natural note is named; above it only the Cs.
constexpr int MostNamedSemitones = 24;
constexpr const char* BarColour = "#2f6db5";
constexpr const char* WarningColour = "#d2461e";
constexpr const char* NoteColour = "#2a8a9a";
constexpr const char* GridColour = "#e3e6ea";

// Text for an XML attribute or element, its markup characters escaped.
std::string XmlText(const std::string& text) {
  // Works byte by byte, which leaves UTF-8 sequences whole, as the characters replaced are all
  // ASCII. Line breaks pass through, and the multi-line titles depend on that.
  std::string result;
  for (char c : text) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '"':
        result += "&quot;";
        break;
      default:
        result += c;
    }
  }
  return result;
}

// Gives a fractional MIDI note number: 440 Hz is 69 and 880 Hz is 81. The pitch must be above 0
// for the logarithm to be finite.
double Semitones(double pitchHz) {
  return MidiA4 + SemitonesPerOctave * std::log2(pitchHz / HzA4);
}

// Rounds down rather than towards zero, so that notes below 0 get a valid index too. 69 gives
// octave 4 and index 9, \"A4\"; -1 gives octave -2 and index 11, \"B-2\".
std::string NoteOfSemitone(int semitone) {
  static const char* const Names[SemitonesPerOctave] = {
      "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  int octave =
      static_cast<int>(std::floor(semitone / double{SemitonesPerOctave})) - 1;
  int index = semitone - (octave + 1) * SemitonesPerOctave;
  return Names[index] + std::to_string(octave);
}

// The remainder of a negative number is negative in C++, so 12 is added and the remainder taken
// again: -1 becomes 11, a B.
bool IsNatural(int semitone) {
  int index = ((semitone % SemitonesPerOctave) + SemitonesPerOctave) %
              SemitonesPerOctave;
  return index != 1 && index != 3 && index != 6 && index != 8 && index != 10;
}

// %g drops trailing zeros and keeps six significant digits: 1500 ms reads \"1.5 s\", and 1234567
// ms reads \"1234.57 s\".
std::string Seconds(uint64_t ms) { return fmt::sprintf("%g s", ms / 1000.0); }

// For example, 445 Hz gives \"445.00 Hz (A4 +20 cents)\".
std::string ToneText(double pitchHz) {
  int cents = CentsFromNote(pitchHz);
  return fmt::sprintf("%.2f Hz (%s %+d cents)", pitchHz,
                      NoteName(pitchHz).c_str(), cents);
}

// The lines sounding at the start of the next pass: the same bars, but the
// silence before the first tone is the last pitch, sounding on.
struct Join {
  // Zero means that no part of the next pass is drawn, as for a pass that takes no time.
  uint64_t lengthMs = 0;
  std::optional<double> rewindPitchHz;
  uint64_t rewindLine = 0;
};

// How much of the next pass is drawn: enough to see the first change of
// pitch after the rewind, and at least a fifth of a pass.
Join JoinOf(const std::vector<PassPicture::Bar>& bars,
            const ScriptSummary& summary, uint64_t rewindLine) {
  Join join;
  join.rewindPitchHz = summary.rewindPitchHz;
  // The last line that set the pitch, whether or not it waits: a TONE
  // line of no wait at the end sets what sounds through the rewind.
  join.rewindLine = rewindLine;
  // Starts at the whole pass, which is what stays when no bar has a pitch. In a pass of 10000 ms
  // whose first tone ends at 3000, 3000 ms are drawn; if it ended at 400, the fifth of a pass,
  // 2000 ms, would win.
  uint64_t firstToneEnd = summary.passMs;
  for (const PassPicture::Bar& bar : bars) {
    if (bar.pitchHz) {
      firstToneEnd = bar.startMs + bar.lengthMs;
      break;
    }
  }
  join.lengthMs =
      std::min(summary.passMs, std::max(summary.passMs / 5, firstToneEnd));
  return join;
}

// The pitch axis: the semitones from `low` to `high`, top to bottom, kept
// half a bar inside the frame so that a bar at either end stays within it.
struct PitchAxis {
  double low = 57;  // A3, for a picture without a tone
  double high = 81;
  // SVG counts y downwards, so a higher pitch gives a smaller y: `low` lands at 348 and `high` at
  // 60. The two must differ, or the division fails.
  double Y(double pitchHz) const {
    double s = Semitones(pitchHz);
    double top = PlotTop + BarHeight / 2, bottom = PlotBottom - BarHeight / 2;
    return bottom - (s - low) / (high - low) * (bottom - top);
  }
  // Goes back through Hz so that grid lines and bars share one mapping and cannot drift apart.
  double YOfSemitone(int s) const {
    return Y(HzA4 * std::exp2((s - MidiA4) / double{SemitonesPerOctave}));
  }
};

// Every pitch drawn: the bars' and the one carried into the next pass.
PitchAxis AxisFor(const std::vector<PassPicture::Bar>& bars, const Join& join) {
  // The limits start out crossed, and they are still crossed after the loop if there was no pitch,
  // which selects the default axis.
  double least = INFINITY, most = -INFINITY;
  auto cover = [&](double pitchHz) {
    least = std::min(least, Semitones(pitchHz));
    most = std::max(most, Semitones(pitchHz));
  };
  for (const PassPicture::Bar& bar : bars) {
    if (bar.pitchHz) cover(*bar.pitchHz);
  }
  if (join.lengthMs > 0 && join.rewindPitchHz) cover(*join.rewindPitchHz);
  PitchAxis axis;
  if (least > most) return axis;
  // One semitone of room is left on both sides before the range is widened. A lone A4 gives 68 to
  // 70, which lacks 10 semitones and becomes 63 to 75. With an odd number missing, the extra one
  // goes on top, so both ends stay whole.
  axis.low = std::floor(least) - 1;
  axis.high = std::ceil(most) + 1;
  double missing = LeastSemitones - (axis.high - axis.low);
  if (missing > 0) {
    axis.low -= std::floor(missing / 2);
    axis.high += std::ceil(missing / 2);
  }
  return axis;
}

// endMs must not be 0, as X divides by it. X takes a double, so the division keeps its fraction,
// and it does not clamp times beyond the end.
struct TimeAxis {
  uint64_t endMs = 1;
  double X(double ms) const {
    return PlotLeft + ms / endMs * (PlotRight - PlotLeft);
  }
};

// 1, 2 or 5 times a power of ten, giving about eight ticks.
uint64_t TickStep(uint64_t endMs) {
  // For 10000 ms the raw step is 1250 and the power 1000, so the factor 2 gives ticks 2000 ms
  // apart. Taking at least 1.0 in the logarithm keeps the step at 1 ms or more; a step of 0 would
  // make the loop in TimeGrid endless.
  double raw = endMs / 8.0;
  double power = std::pow(10, std::floor(std::log10(std::max(raw, 1.0))));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) return static_cast<uint64_t>(factor * power);
  }
  // Factor 10 reaches the raw step by arithmetic, so this is a fallback for rounding in the
  // logarithm or the power.
  return static_cast<uint64_t>(10 * power);
}

// Collects SVG elements in the order of the calls, which is also the order in which they are
// painted. Finish wraps them in the document element.
class Drawing {
 public:
  Drawing(const PitchAxis& pitch, const TimeAxis& time)
      : pitch_(pitch), time_(time) {}

  void Heading(const std::string& name, const ScriptSummary& summary,
               const Join& join);
  void PitchGrid();
  void TimeGrid(bool timeless);
  void Bars(const std::vector<PassPicture::Bar>& bars, uint64_t offsetMs,
            uint64_t untilMs, const Join* join);
  void Held(const PassPicture::Bar& bar);
  void Marks(const std::vector<PassPicture::Mark>& marks);
  void Rewind(uint64_t passMs);
  void Note(const std::string& text, double y, const char* colour);
  void Silence(uint64_t fromMs, uint64_t toMs);
  std::string Finish();

 private:
  void Bar(const PassPicture::Bar& bar, uint64_t startMs, uint64_t lengthMs,
           double pitchHz, bool joined);
  std::string BarTitle(const PassPicture::Bar& bar, uint64_t startMs,
                       uint64_t lengthMs, double pitchHz, bool joined) const;
  void ToneRect(const PassPicture::Bar& bar, double x, double width, double y,
                bool joined, const std::string& title);

  // The axes are held by reference, so they must outlive the drawing.
  const PitchAxis& pitch_;
  const TimeAxis& time_;
  std::string body_;
  // Pitch and right end of the bar drawn last, used to decide on a riser. Silence clears the
  // pitch; the start of the next pass does not, so a riser can cross the rewind.
  std::optional<double> lastPitchHz_;
  double lastEndX_ = 0;
};

void Drawing::Heading(const std::string& name, const ScriptSummary& summary,
                      const Join& join) {
  std::string subtitle =
      summary.passMs == 0
          ? std::string("one pass takes no time")
          : "one pass, " + Seconds(summary.passMs) +
                (join.lengthMs > 0 ? ", and the start of the next" : "");
  body_ += fmt::sprintf(
      "<text x=\"%g\" y=\"24\" font-size=\"16\" "
      "font-weight=\"bold\">%s</text>\n"
      "<text x=\"%g\" y=\"42\" font-size=\"12\" fill=\"#555\">%s</text>\n",
      PlotLeft, XmlText(Visible(name)).c_str(), PlotLeft,
      XmlText(subtitle).c_str());
}

// Up to 24 semitones, natural notes get a line with a name and sharps a line without one. Above
// that, lines are drawn for the Cs alone. The default axis, 57 to 81, spans exactly 24 and so
// still names the naturals.
void Drawing::PitchGrid() {
  int low = static_cast<int>(std::ceil(pitch_.low));
  int high = static_cast<int>(std::floor(pitch_.high));
  bool everyNatural = high - low <= MostNamedSemitones;
  for (int s = low; s <= high; s++) {
    // The name \"C#\" starts with the same letter, so the test for a natural note is needed too.
    bool isC = NoteOfSemitone(s)[0] == 'C' && IsNatural(s);
    bool named = everyNatural ? IsNatural(s) : isC;
    if (!named && !everyNatural) continue;
    double y = pitch_.YOfSemitone(s);
    body_ += fmt::sprintf(
        "<line x1=\"%g\" y1=\"%.1f\" x2=\"%g\" y2=\"%.1f\" stroke=\"%s\"%s/>\n",
        PlotLeft, y, PlotRight, y, GridColour,
        isC ? "" : " stroke-dasharray=\"2 3\"");
    if (named) {
      body_ += fmt::sprintf(
          "<text x=\"%g\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\" "
          "dominant-baseline=\"middle\"%s>%s</text>\n",
          PlotLeft - 6, y, isC ? " font-weight=\"bold\"" : " fill=\"#555\"",
          NoteOfSemitone(s).c_str());
    }
  }
}

// A pass that takes no time has only the tick at 0: the axis's one
// millisecond is not a time the script gives.
void Drawing::TimeGrid(bool timeless) {
  // With the axis's least length of 1 ms the step is 1, and a timeless pass stops after the tick
  // at 0.
  uint64_t step = TickStep(time_.endMs);
  uint64_t lastTick = timeless ? 0 : time_.endMs;
  for (uint64_t ms = 0; ms <= lastTick; ms += step) {
    double x = time_.X(ms);
    body_ += fmt::sprintf(
        "<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\" stroke=\"#888\"/>\n"
        "<text x=\"%.1f\" y=\"%g\" font-size=\"11\" "
        "text-anchor=\"middle\">%s</text>\n",
        x, PlotBottom, x, PlotBottom + 5, x, PlotBottom + 18,
        Seconds(ms).c_str());
  }
  body_ += fmt::sprintf(
      "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"#888\"/>\n"
      "<text x=\"%g\" y=\"%g\" font-size=\"11\" text-anchor=\"middle\" "
      "fill=\"#555\">time</text>\n",
      PlotLeft, PlotBottom, PlotRight, PlotBottom, (PlotLeft + PlotRight) / 2,
      PlotBottom + 36);
}

void Drawing::Bar(const PassPicture::Bar& bar, uint64_t startMs,
                  uint64_t lengthMs, double pitchHz, bool joined) {
  double x = time_.X(startMs);
  double endX = time_.X(startMs + lengthMs);
  double y = pitch_.Y(pitchHz);
  // The tone never stops between lines: a change of pitch is drawn as a
  // riser from the last bar.
  if (lastPitchHz_ && *lastPitchHz_ != pitchHz && lastEndX_ >= x - 0.01) {
    // Reached when the previous bar ends where this one starts; the slack of 0.01 in the test
    // absorbs rounding in the two x values.
    body_ += fmt::sprintf(
        "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
        "stroke-width=\"1.5\"/>\n",
        x, pitch_.Y(*lastPitchHz_), x, y, BarColour);
  }
  std::string title = BarTitle(bar, startMs, lengthMs, pitchHz, joined);
  // Within the frame: the narrowest bar at the very end ends at its edge.
  const double width = std::max(endX - x, 0.5);
  ToneRect(bar, std::min(x, PlotRight - width), width, y, joined, title);
  lastPitchHz_ = pitchHz;
  // Keeps the true end and not that of the widened rectangle, so the next bar is compared by time.
  lastEndX_ = endX;
}

// `y` is the middle of the bar. Bars of the next pass are paler and carry data-pass 2, which tells
// them from the same line's bar in the first pass.
void Drawing::ToneRect(const PassPicture::Bar& bar, double x, double width,
                       double y, bool joined, const std::string& title) {
  body_ += fmt::sprintf(
      "<rect class=\"tone\" data-line=\"%llu\" data-pitch-line=\"%llu\" "
      "data-pass=\"%d\" x=\"%.2f\" "
      "y=\"%.2f\" "
      "width=\"%.2f\" height=\"%g\" fill=\"%s\"%s><title>%s</title></rect>\n",
      static_cast<unsigned long long>(bar.line),
      static_cast<unsigned long long>(bar.pitchLine), joined ? 2 : 1, x,
      y - BarHeight / 2, width, BarHeight, BarColour,
      joined ? " fill-opacity=\"0.6\"" : "", XmlText(title).c_str());
}

// A pitch that holds without end spans the whole time axis.
void Drawing::Held(const PassPicture::Bar& bar) {
  // The bar must have a pitch, as it is read without a test; HeldPitch returns no bar at all when
  // there is none.
  std::string title =
      fmt::sprintf("line %llu: ", static_cast<unsigned long long>(bar.line)) +
      Visible(bar.text) + "\nsounds " + ToneText(*bar.pitchHz) +
      " without end: no line waits, so the pitch never changes";
  ToneRect(bar, PlotLeft, PlotRight - PlotLeft, pitch_.Y(*bar.pitchHz), false,
           title);
}

// The line, what it sounds, and its wait: the line's own, also for a bar
// the picture's end cuts off.
std::string Drawing::BarTitle(const PassPicture::Bar& bar, uint64_t startMs,
                              uint64_t lengthMs, double pitchHz,
                              bool joined) const {
  // A line that set the pitch itself \"sounds\" it; a line that merely waits \"holds\" the pitch
  // of an earlier one.
  std::string what =
      bar.pitchLine == bar.line
          ? "sounds " + ToneText(pitchHz)
          : "holds " + ToneText(pitchHz) +
                fmt::sprintf(", set by line %llu",
                             static_cast<unsigned long long>(bar.pitchLine));
  if (joined && bar.pitchLine > bar.line) {
    what = "still sounds " + ToneText(pitchHz) +
           fmt::sprintf(" from line %llu of the pass before",
                        static_cast<unsigned long long>(bar.pitchLine));
  }
  std::string title =
      fmt::sprintf("line %llu: ", static_cast<unsigned long long>(bar.line)) +
      Visible(bar.text) + "\n" + what +
      fmt::sprintf(" for %llu ms, %s to %s",
                   static_cast<unsigned long long>(bar.lengthMs),
                   Seconds(startMs).c_str(),
                   Seconds(startMs + bar.lengthMs).c_str());
  // `lengthMs` is the drawn part. Where the picture's end cuts the bar, the title still gives the
  // full wait and then says how far it is drawn.
  if (lengthMs < bar.lengthMs) {
    title += "; drawn up to " + Seconds(startMs + lengthMs);
  }
  return title;
}

// `untilMs` counts from the start of the pass, while `offsetMs` moves the bars along the axis. A
// null `join` means the first pass. The bars must be in order of time, since the loop stops at the
// first one beyond the end.
void Drawing::Bars(const std::vector<PassPicture::Bar>& bars, uint64_t offsetMs,
                   uint64_t untilMs, const Join* join) {
  for (const PassPicture::Bar& bar : bars) {
    if (bar.startMs >= untilMs) break;
    uint64_t length = std::min(bar.lengthMs, untilMs - bar.startMs);
    if (bar.pitchHz) {
      Bar(bar, offsetMs + bar.startMs, length, *bar.pitchHz, join != nullptr);
    } else if (join && join->rewindPitchHz) {
      // A silent bar has no pitch line of its own, so a copy gets the line that set the carried
      // pitch, for its title and data attributes.
      PassPicture::Bar held = bar;
      held.pitchLine = join->rewindLine;
      Bar(held, offsetMs + bar.startMs, length, *join->rewindPitchHz, true);
    } else {
      // Forgets the pitch, so that no riser is drawn to the tone after the silence.
      lastPitchHz_.reset();
    }
  }
}

void Drawing::Marks(const std::vector<PassPicture::Mark>& marks) {
  for (const PassPicture::Mark& mark : marks) {
    double x = time_.X(mark.atMs);
    const char* colour = mark.notesOnly ? NoteColour : WarningColour;
    std::string title = fmt::sprintf("line %llu:\n%s",
                                     static_cast<unsigned long long>(mark.line),
                                     mark.text.c_str());
    // The path is a triangle with its tip on the top edge of the plot: from there 7 left and 11.2
    // up, then 14 across and back to the tip.
    body_ += fmt::sprintf(
        "<g class=\"%s\" data-line=\"%llu\"><title>%s</title>"
        "<line x1=\"%.2f\" y1=\"%g\" x2=\"%.2f\" y2=\"%g\" stroke=\"%s\" "
        "stroke-opacity=\"0.5\" stroke-dasharray=\"3 3\"/>"
        "<path d=\"M%.2f %g l%g %g h%g z\" fill=\"%s\"/></g>\n",
        mark.notesOnly ? "note" : "warning",
        static_cast<unsigned long long>(mark.line), XmlText(title).c_str(), x,
        PlotTop, x, PlotBottom, colour, x, PlotTop, -MarkSize, -MarkSize * 1.6,
        MarkSize * 2, colour);
  }
}

// Shades the plot from the end of the pass to the right edge. The fill is opaque, so what belongs
// on top of it has to be drawn afterwards.
void Drawing::Rewind(uint64_t passMs) {
  double x = time_.X(passMs);
  body_ += fmt::sprintf(
      "<rect x=\"%.2f\" y=\"%g\" width=\"%.2f\" height=\"%g\" "
      "fill=\"#f2f3f5\"/>\n"
      "<line x1=\"%.2f\" y1=\"%g\" x2=\"%.2f\" y2=\"%g\" stroke=\"#555\" "
      "stroke-dasharray=\"6 4\"/>\n"
      "<text x=\"%.2f\" y=\"%g\" font-size=\"11\" fill=\"#555\">rewind: the "
      "next pass</text>\n",
      x, PlotTop, PlotRight - x, PlotBottom - PlotTop, x, PlotTop - 14, x,
      PlotBottom, x + 4, PlotTop - 4);
}

void Drawing::Note(const std::string& text, double y, const char* colour) {
  body_ += fmt::sprintf(
      "<text x=\"%g\" y=\"%g\" font-size=\"13\" text-anchor=\"middle\" "
      "fill=\"%s\">%s</text>\n",
      (PlotLeft + PlotRight) / 2, y, colour, XmlText(text).c_str());
}

void Drawing::Silence(uint64_t fromMs, uint64_t toMs) {
  double from = time_.X(fromMs), to = time_.X(toMs);
  // A stretch narrower than 40 units, out of the plot's 872, gets no label.
  if (to - from < 40) return;
  body_ += fmt::sprintf(
      "<text x=\"%.2f\" y=\"%g\" font-size=\"11\" text-anchor=\"middle\" "
      "fill=\"#888\">silent</text>\n",
      (from + to) / 2, (PlotTop + PlotBottom) / 2);
}

// The body is joined on and not put into the format string, so a percent sign in a script's text
// stays as it is.
std::string Drawing::Finish() {
  return fmt::sprintf(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" "
             "height=\"%g\" viewBox=\"0 0 %g %g\" font-family=\"sans-serif\">\n"
             "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
             Width, Height, Width, Height) +
         body_ + "</svg>\n";
}

// The order of the tests matters: a held pitch also means a pass of no time, so it has to be
// tested first. An empty result means that no note is needed.
std::string SilenceNote(const ScriptSummary& summary,
                        const std::optional<PassPicture::Bar>& held) {
  if (held) {
    return "nothing waits: the player rereads the script without a pause, "
           "and " +
           ToneText(*held->pitchHz) + " sounds on without end";
  }
  if (summary.passMs == 0) {
    return "nothing waits: the player rereads the script without a pause, "
           "and the pitch never changes";
  }
  if (!summary.firstSoundMs) return "silent: no TONE sounds";
  return "";
}

}  // namespace

void PassPicture::Add(const LineReport& line) {
  // Done before the bar is made, so a line that both sets a pitch and waits is drawn at its new
  // pitch. A line without a pitch leaves the earlier one sounding.
  if (line.pitchHz) {
    pitchHz_ = line.pitchHz;
    pitchLine_ = line.number;
    pitchText_ = line.text;
  }
  if (!line.warnings.empty()) {
    if (marks_.size() < MaxMarks) {
      Mark mark;
      mark.atMs = timeMs_;
      mark.line = line.number;
      // Holds until one finding is more than informational, so a single real warning gives the
      // whole mark the warning colour.
      mark.notesOnly = true;
      for (const Finding& finding : line.warnings) {
        if (!mark.text.empty()) mark.text += '\n';
        mark.text += std::string(IsInformational(finding.kind) ? "note: "
                                                               : "warning: ") +
                     std::string(WarningName(finding.kind)) + ": " +
                     Visible(finding.detail);
        if (!IsInformational(finding.kind)) mark.notesOnly = false;
      }
      marks_.push_back(mark);
    } else {
      linesNotDrawn_++;
    }
  }
  // A line without a wait takes up no time and gets no bar, but the pitch it set above stays for
  // the lines that follow.
  if (!line.waitMs || *line.waitMs == 0) return;
  if (bars_.size() < MaxBars) {
    Bar bar;
    bar.startMs = timeMs_;
    bar.lengthMs = *line.waitMs;
    bar.pitchHz = pitchHz_;
    bar.line = line.number;
    bar.pitchLine = pitchLine_;
    bar.text = line.text;
    bars_.push_back(bar);
  } else {
    // A line can be counted here and for its mark as well. Svg just tests whether the count is
    // above 0.
    linesNotDrawn_++;
  }
  // The clock also moves on for bars past the limit, so later marks keep their right times.
  timeMs_ += *line.waitMs;
}

// Meant to be asked after the last line was added, when the stored pitch is the one that lasts.
// Start and length stay 0, as there is no time to show.
std::optional<PassPicture::Bar> PassPicture::HeldPitch(
    const ScriptSummary& summary) const {
  if (summary.passMs != 0 || !pitchHz_) return std::nullopt;
  Bar held;
  held.pitchHz = pitchHz_;
  held.line = held.pitchLine = pitchLine_;
  held.text = pitchText_;
  return held;
}

// Expects the complete pass to have been added, and the summary to be of the same pass: its passMs
// is taken as the end of the stored bars.
std::string PassPicture::Svg(const ScriptSummary& summary,
                             const std::string& name) const {
  Join join = JoinOf(bars_, summary, pitchLine_);
  std::optional<Bar> held = HeldPitch(summary);
  // A pass with a held pitch has no bars of its own.
  PitchAxis pitch = AxisFor(held ? std::vector<Bar>{*held} : bars_, join);
  TimeAxis time;
  time.endMs = std::max<uint64_t>(summary.passMs + join.lengthMs, 1);
  Drawing drawing(pitch, time);
  drawing.Heading(name, summary, join);
  // Drawn before the grid and the bars, which its shading would otherwise hide.
  if (join.lengthMs > 0) drawing.Rewind(summary.passMs);
  drawing.PitchGrid();
  drawing.TimeGrid(summary.passMs == 0);
  drawing.Bars(bars_, 0, summary.passMs, nullptr);
  // Follows the first pass directly, so that the drawing still knows the last bar and can join the
  // two across the rewind.
  drawing.Bars(bars_, summary.passMs, join.lengthMs, &join);
  if (held) drawing.Held(*held);
  // Labels the first pass alone: after the rewind the same stretch sounds the carried pitch.
  if (summary.firstSoundMs && *summary.firstSoundMs > 0) {
    drawing.Silence(0, *summary.firstSoundMs);
  }
  // Placed after the bars so that the marks lie on top and their titles can be reached by
  // hovering.
  drawing.Marks(marks_);
  std::string note = SilenceNote(summary, held);
  // Above the held pitch's bar, which is drawn across the middle.
  double noteY = held ? PlotTop + 34 : (PlotTop + PlotBottom) / 2;
  if (!note.empty()) drawing.Note(note, noteY, "#555");
  // This note sits 14 below the top of the plot and the one about a held pitch 34 below it, so
  // both can be read together.
  if (linesNotDrawn_ > 0) {
    drawing.Note(
        fmt::sprintf("only the first %zu bars and %zu warnings are drawn",
                     MaxBars, MaxMarks),
        PlotTop + 14, WarningColour);
  }
  return drawing.Finish();
}

// For callers that already have the lines of a pass; they must be in script order, as Add builds
// up time and pitch from one to the next.
std::string DrawPass(const std::vector<LineReport>& lines,
                     const ScriptSummary& summary, const std::string& name) {
  PassPicture picture;
  for (const LineReport& line : lines) picture.Add(line);
  return picture.Svg(summary, name);
}

// Rounds to the nearest semitone: 460 Hz is 69.77, so it is named \"A#4\".
std::string NoteName(double pitchHz) {
  return NoteOfSemitone(static_cast<int>(std::lround(Semitones(pitchHz))));
}

// round and lround both take halves away from zero, so the offset is measured from the same note
// that NoteName gives: 460 Hz is -23 cents from A#4.
int CentsFromNote(double pitchHz) {
  double s = Semitones(pitchHz);
  return static_cast<int>(std::lround((s - std::round(s)) * 100));
}

}  // namespace check
