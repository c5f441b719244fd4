/*
 * Turns line reports and a pass's summary into text for a reader on an output stream. The free
 * functions only build strings; the class's methods write them. A line goes out as its location
 * and text, its parsed fields and its action, and then its findings follow. The summary is put
 * together from one helper per row. Two options shape it all: quiet leaves nothing but findings
 * that are not informational, and colour is applied in one helper, so plain output carries no
 * escape codes.
 */
#include "text_output.h"

#include <fmt/color.h>
#include <fmt/format.h>

#include "quoted_text.h"
#include "sound/pitch.h"
#include "warnings.h"

namespace check {

namespace {

std::string Paint(bool colour, fmt::text_style style, std::string_view text) {
  // The text goes in as an argument, not as the format string, so braces in a file name are
  // printed as they are.
  return colour ? fmt::format(style, "{}", text) : std::string(text);
}

// Needs a line whose frequency and wait are set, and whose pitch is set whenever its divisor is:
// they are dereferenced unchecked.
std::string DescribeTone(const LineReport& line) {
  std::string pitch = line.divisor
                          ? fmt::format("divisor {}, heard at {:.2f} Hz",
                                        *line.divisor, *line.pitchHz)
                          : fmt::format("ignored (0 to {} Hz change nothing)",
                                        int{HighestIgnoredFrequency});
  return fmt::format("tone: {} Hz, {}, then waits {} ms", *line.frequency,
                     pitch, *line.waitMs);
}

// "1 ignored-tone, 2 inaudible" for the kinds counted, informational or not.
std::string CountsByKind(const ScriptSummary& summary, bool informational) {
  std::string list;
  for (size_t i = 0; i < WarningKindCount; i++) {
    // The index is the warning's numeric value, the same one SummaryBuilder::Add counts under.
    auto kind = static_cast<Warning>(i);
    uint64_t count = summary.warningCounts[i];
    if (count == 0 || IsInformational(kind) != informational) continue;
    if (!list.empty()) list += ", ";
    list += fmt::format("{} {}", count, WarningName(kind));
  }
  return list;
}

std::string PassLine(const ScriptSummary& summary) {
  std::string line = fmt::format("once through: {} ms", summary.passMs);
  if (summary.passMs == 0) {
    line += " (nothing waits: the player rereads the script without a pause)";
  }
  return line;
}

std::string FirstSoundLine(const ScriptSummary& summary) {
  if (!summary.firstSoundMs) return "first sound: none, no TONE sounds";
  return fmt::format("first sound: at {} ms", *summary.firstSoundMs);
}

// The two optionals read below are set together by SummaryBuilder::Add, at a pass's first sounding
// tone.
std::string RewindLine(const ScriptSummary& summary) {
  if (!summary.ContinuousAcrossRewind()) {
    return "across the rewind: silent, no TONE sounds";
  }
  std::string line = fmt::format(
      "across the rewind: continuous, {:.2f} Hz sounds on into the next pass",
      *summary.rewindPitchHz);
  // With a wait of 300 ms before the first tone, firstSoundMs is 300: the first pass is silent
  // that long, while later passes fill it with the last pitch. At 0 the first tone replaces that
  // pitch at once, so nothing is added.
  if (*summary.firstSoundMs > 0) {
    line += fmt::format(" and through its first {} ms, silent the first time",
                        *summary.firstSoundMs);
  }
  return line;
}

}  // namespace

std::string DescribeAction(const LineReport& line) {
  switch (line.action) {
    case ToneCommand:
      return DescribeTone(line);
    case WaitCommand:
      return fmt::format("wait: {} ms", *line.waitMs);
    case NoCommand:
      break;
  }
  return "does nothing";
}

// The stream is held by reference and must outlive the report.
TextReport::TextReport(std::ostream& out, std::string name, TextOptions options)
    : out_(out), name_(ShownName(name)), options_(options) {}

// FILE:LINE: or, for a warning about one place in the line, FILE:LINE:COL:
// as compilers write it, so that editors jump there.
std::string TextReport::Location(uint64_t line,
                                 std::optional<uint32_t> column) const {
  std::string place = column ? fmt::format("{}:{}:{}:", name_, line, *column)
                             : fmt::format("{}:{}:", name_, line);
  return Paint(options_.colour, fmt::emphasis::bold, place);
}

void TextReport::Line(const LineReport& line) {
  if (!options_.quiet) {
    out_ << Location(line.number) << ' ' << Quoted(line.text) << '\n';
    out_ << fmt::format(
        "    offset {}, command {}, first {} = {}, second {} "
        "= {}\n",
        line.offset, Quoted(line.command), Quoted(line.firstText), line.first,
        Quoted(line.secondText), line.second);
    out_ << "    " << DescribeAction(line) << '\n';
  }
  // Outside the quiet check, since warnings are still wanted then.
  Warnings(line);
}

void TextReport::Warnings(const LineReport& line) {
  for (const Finding& finding : line.warnings) {
    bool note = IsInformational(finding.kind);
    if (note && options_.quiet) continue;
    std::string label =
        note
            ? Paint(options_.colour,
                    fmt::fg(fmt::terminal_color::cyan) | fmt::emphasis::bold,
                    "note:")
            : Paint(options_.colour,
                    fmt::fg(fmt::terminal_color::magenta) | fmt::emphasis::bold,
                    "warning:");
    out_ << Location(line.number, finding.column) << ' ' << label << ' '
         << WarningName(finding.kind) << ": " << finding.detail << '\n';
  }
}

void TextReport::Summary(const ScriptSummary& summary) {
  if (options_.quiet) return;
  out_ << Paint(options_.colour, fmt::emphasis::bold, name_ + ":")
       << fmt::format(" lines: {}, of which {} act\n", summary.lines,
                      summary.actingLines);
  out_ << "    " << PassLine(summary) << '\n';
  out_ << "    " << FirstSoundLine(summary) << '\n';
  out_ << "    " << RewindLine(summary) << '\n';
  uint64_t counted = CountedWarnings(summary);
  // Informational findings are not in this count, so "warnings: none" can be followed by a notes
  // row.
  if (counted == 0) {
    out_ << "    warnings: none\n";
  } else {
    out_ << fmt::format("    warnings: {} ({})\n", counted,
                        CountsByKind(summary, false));
  }
  std::string notes = CountsByKind(summary, true);
  if (!notes.empty()) out_ << "    notes: " << notes << '\n';
}

}  // namespace check
