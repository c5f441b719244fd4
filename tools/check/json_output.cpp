/*
 * Writes one JSON document per script to a stream as the lines arrive: the outer braces and the
 * array are literal text, while each line object and the summary are built as Json values and
 * dumped. The opening text waits for the first line or the end, because a script that fails before
 * any line gets a shorter document. Line may be called any number of times, then Finish once; two
 * counters carry the state between them.
 */
#include "json_output.h"

#include <utility>

#include "warnings.h"

namespace check {

namespace {

// File names come from the command line and may hold any bytes: what is
// not UTF-8 is replaced rather than refused.
std::string Dump(const Json& value) {
  // An indent of -1 keeps a value on one line, so each line object takes one row of the array.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string_view ActionName(CommandKind action) {
  switch (action) {
    case ToneCommand:
      return "tone";
    case WaitCommand:
      return "wait";
    case NoCommand:
      break;
  }
  return "nothing";
}

template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json WarningCounts(const ScriptSummary& summary) {
  Json counts = Json::object();
  // Relies on the Warning values running from 0 without gaps; a kind that never occurred is
  // written with its count of 0.
  for (size_t i = 0; i < WarningKindCount; i++) {
    counts[std::string(WarningName(static_cast<Warning>(i)))] =
        summary.warningCounts[i];
  }
  return counts;
}

}  // namespace

std::string BytesAsUtf8(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below as ASCII
    // without this cast.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // Two bytes carry the upper 2 and lower 6 bits: 0xE9 gives 0xC3 0xA9, which is U+00E9.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

Json LineJson(const LineReport& line) {
  // Entry i of the three arrays is about the same finding, so a finding without a column adds a
  // null to keep them in step.
  Json warnings = Json::array();
  Json details = Json::array();
  Json columns = Json::array();
  for (const Finding& finding : line.warnings) {
    columns.push_back(finding.column ? Json(*finding.column) : Json());
    warnings.push_back(std::string(WarningName(finding.kind)));
    details.push_back(BytesAsUtf8(finding.detail));
  }
  return Json{
      {"line", line.number},
      {"offset", line.offset},
      {"command", BytesAsUtf8(line.command)},
      {"first_text", BytesAsUtf8(line.firstText)},
      {"second_text", BytesAsUtf8(line.secondText)},
      {"first", line.first},
      {"second", line.second},
      {"action", std::string(ActionName(line.action))},
      {"frequency", OrNull(line.frequency)},
      {"divisor", OrNull(line.divisor)},
      {"pitch_hz", OrNull(line.pitchHz)},
      {"wait_ms", OrNull(line.waitMs)},
      {"warnings", warnings},
      {"details", details},
      {"columns", columns},
  };
}

Json SummaryJson(const ScriptSummary& summary, uint64_t linesOmitted) {
  return Json{
      {"lines", summary.lines},
      {"acting_lines", summary.actingLines},
      {"pass_ms", summary.passMs},
      {"first_sound_ms", OrNull(summary.firstSoundMs)},
      {"continuous_across_rewind", summary.ContinuousAcrossRewind()},
      {"warnings", WarningCounts(summary)},
      {"lines_omitted", linesOmitted},
      {"bytes_read", summary.bytesRead},
      // Kept for the programs that read it: nothing is left unread now.
      {"byte_limit_reached", false},
  };
}

JsonReport::JsonReport(std::ostream& out, std::string name,
                       size_t lineObjectLimit)
    : out_(out), name_(std::move(name)), lineObjectLimit_(lineObjectLimit) {}

void JsonReport::Begin() {
  out_ << "{\n  \"file\": " << Dump(Json(name_)) << ",\n  \"lines\": [";
}

void JsonReport::Line(const LineReport& line) {
  // Lines past the limit are counted too; Finish takes the difference as the lines omitted, so
  // 100003 seen and 100000 written give 3.
  if (linesSeen_++ == 0) Begin();
  if (linesWritten_ == lineObjectLimit_) return;
  out_ << (linesWritten_++ == 0 ? "\n    " : ",\n    ") << Dump(LineJson(line));
}

void JsonReport::Finish(const ScriptSummary& summary,
                        const std::string& error) {
  // After an error later in the script the array is already open, so the document is closed
  // normally below, with the error after the summary.
  if (linesSeen_ == 0 && !error.empty()) {
    out_ << "{\n  \"file\": " << Dump(Json(name_))
         << ",\n  \"error\": " << Dump(Json(error)) << "\n}\n";
    return;
  }
  if (linesSeen_ == 0) Begin();
  out_ << (linesWritten_ == 0 ? "]" : "\n  ]") << ",\n  \"summary\": "
       << Dump(SummaryJson(summary, linesSeen_ - linesWritten_));
  if (!error.empty()) out_ << ",\n  \"error\": " << Dump(Json(error));
  out_ << "\n}\n";
}

}  // namespace check
