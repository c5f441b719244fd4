#include "script_check.h"

#include "line_analysis.h"
#include "line_input.h"
#include "read_record.h"
#include "script/line_fields.h"
#include "script/parse_number.h"
#include "script/script_reader.h"
#include "script/text_file.h"
#include "short_text.h"
#include "sound/command_kind.h"
#include "summary.h"

namespace check {

namespace {

std::string Text(const ShortString& text) { return FromShortString(text); }

// The line in ScriptLine, cut by the core, and what the player's command
// step makes of it.
void CutFields(LineInput* in) {
  in->text = Text(ScriptLine);  // CutLineFields upper-cases ScriptLine
  CutLineFields();
  in->command = Text(CommandText);
  in->firstText = Text(FirstNumberText);
  in->secondText = Text(SecondNumberText);
  in->first = FirstNumber;
  in->second = SecondNumber;
  ParseNumberWithOutcome(&FirstNumberText, &in->firstOutcome);
  ParseNumberWithOutcome(&SecondNumberText, &in->secondOutcome);
  in->action = CommandOf(&CommandText);
}

// The line's end and length in the file, from the bytes the reader took for
// it: [start, end).  A CR can only be a line end, with an LF right after it.
void FindLineEnd(uint64_t start, uint64_t end, uint64_t lineFeedsBefore,
                 LineInput* in) {
  const ReadRecord& record = CurrentReadRecord();
  uint64_t taken = end - start;
  uint64_t endLength = 0;
  if (taken >= 1 && record.ByteAt(end - 1) == CarriageReturn) {
    in->lineEnd = LineEnd::Cr;
    endLength = 1;
  } else if (taken >= 2 && record.ByteAt(end - 1) == LineFeed &&
             record.ByteAt(end - 2) == CarriageReturn) {
    in->lineEnd = LineEnd::CrLf;
    endLength = 2;
  }
  in->fileLength = taken - endLength;
  in->hasLineFeed =
      record.LineFeedsBefore(start + in->fileLength) > lineFeedsBefore;
}

// What ends the script after its last line, the reader standing there.
ErrorNumber FindScriptEnd(TextFile* file, LineInput* in) {
  in->isLast = true;
  in->endOffset = TakenOffset(*file);
  bool available = false;
  uint8_t c = 0;
  ErrorNumber error = PeekCharacter(file, &available, &c);
  if (error != 0) return error;
  if (available && c == ControlZ) {
    in->scriptEnd = ScriptEnd::CtrlZ;
    TakeCharacter(file);
    error = PeekCharacter(file, &available, &c);
    in->textAfterCtrlZ = available;
    return error;
  }
  in->scriptEnd = ScriptEnd::EndOfFile;
  return 0;
}

// One line, as the run cycle reads it: the line, then the end-of-script
// test.
ErrorNumber ReadLine(TextFile* file, LineInput* in, bool* atEnd) {
  uint64_t start = TakenOffset(*file);
  uint64_t lineFeedsBefore = CurrentReadRecord().LineFeedsBefore(start);
  in->offset = start;
  ErrorNumber error = ReadScriptLine(file, &ScriptLine);
  if (error != 0) return error;
  FindLineEnd(start, TakenOffset(*file), lineFeedsBefore, in);
  CutFields(in);
  error = EndOfScript(file, atEnd);
  if (error != 0 || !*atEnd) return error;
  return FindScriptEnd(file, in);
}

// A pass in which nothing waits: the player rereads the script as fast as
// it can, at a full core, and the tone stays the last one set.  Told with
// the last line, once the whole pass is known.
void CheckPassLength(const LineInput& in, const SummaryBuilder& summary,
                     LineReport* report) {
  if (!in.isLast) return;
  if (summary.Summary().passMs + report->waitMs.value_or(0) != 0) return;
  report->warnings.push_back(
      {Warning::PassTakesNoTime,
       "no line of the script waits: the player rereads it without a pause, "
       "using a whole processor core, and the tone never changes"});
}

// Once through the script: up to the first end-of-script test that is true.
ErrorNumber ReadOnceThrough(TextFile* file, const LineSink& sink,
                            SummaryBuilder* summary) {
  bool atEnd = false;
  for (uint64_t number = 1; !atEnd; number++) {
    LineInput in;
    in.number = number;
    ErrorNumber error = ReadLine(file, &in, &atEnd);
    if (error != 0) return error;
    LineReport report = DescribeLine(in);
    CheckPassLength(in, *summary, &report);
    summary->Add(report);
    sink(report);
  }
  return 0;
}

}  // namespace

CheckResult CheckScript(const std::string& path, const LineSink& sink) {
  CheckResult result;
  TextFile file;
  result.error = OpenScript(path, &file);
  if (result.error != 0) return result;
  SummaryBuilder summary;
  result.error = FileErrno(ReadOnceThrough(&file, sink, &summary));
  int closeError = FileErrno(CloseTextFile(&file));
  if (result.error == 0) result.error = closeError;
  summary.SetBytesRead(CurrentReadRecord().Delivered());
  result.summary = summary.Summary();
  return result;
}

CheckedScript CheckScriptToList(const std::string& path) {
  CheckedScript checked;
  checked.result = CheckScript(
      path, [&](const LineReport& line) { checked.lines.push_back(line); });
  return checked;
}

}  // namespace check
