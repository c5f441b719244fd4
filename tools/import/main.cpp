// tonescript-import: makes a tone script of a melody, a MIDI file or an
// RTTTL ringtone.
//
// The melody is read twice, in passes that keep nothing but the notes
// sounding: the first checks it and sums up the warnings, so that nothing
// is written for a melody refused; the second writes the script as it
// goes.
#include <signal.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "import_options.h"
#include "melody_files.h"
#include "melody_import.h"
#include "output_file.h"
#include "shown_name.h"

namespace {

constexpr const char* ProgramName = "tonescript-import";

// The same numbers the help text promises: 1 is kept for output that could not be written, 2 for
// input or arguments that are wrong.
enum ExitCode { Imported = 0, NotWritten = 1, Refused = 2 };

std::string Shown(const std::string& path) {
  return path == "-" ? "standard input" : tools::ShownName(path);
}

// Gives lines such as "tonescript-import: song.mid: 1.25 s: warning: ...". An empty place is left
// out together with its colon.
void Say(const std::string& input, const std::string& where,
         const std::string& text) {
  std::string place = where.empty() ? "" : where + ": ";
  std::fprintf(stderr, "%s: %s: %s%s\n", ProgramName, Shown(input).c_str(),
               place.c_str(), text.c_str());
}

void Complain(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
}

// The script into the output in blocks; the first failure is kept and
// what follows is dropped.
class OutputText : public melody::TextSink {
 public:
  explicit OutputText(tools::OutputFile* file) : file_(file) {}

  void Write(std::string_view text) override {
    block_.append(text);
    if (block_.size() >= BlockBytes) Flush();
  }
  // False with `error` set when a write failed.
  bool Flush() {
    if (failed_ || block_.empty()) return !failed_;
    failed_ = !file_->Write(block_.data(), block_.size(), &error_);
    block_.clear();
    return !failed_;
  }
  const std::string& Error() const { return error_; }

 private:
  static constexpr std::size_t BlockBytes = 1 << 16;
  tools::OutputFile* file_;
  std::string block_;
  std::string error_;
  bool failed_ = false;
};

// The second pass: the script written, the warnings told one by one when
// every one is asked for.
int WriteScript(const melody::ImportOptions& options, const std::string& bytes,
                const std::vector<std::string>& inputs) {
  std::string message;
  if (!tools::OutputIsNoInput(options.output, inputs, &message, "melody")) {
    Complain(message);
    return Refused;
  }
  tools::OutputFile file;
  if (!file.Open(options.output, &message)) {
    Complain(message);
    return NotWritten;
  }
  OutputText text(&file);
  melody::WarningLog warnings =
      options.verbose ? melody::WarningLog([&](const melody::Warning& warning) {
        Say(options.input, warning.where, "warning: " + warning.text);
      })
                      : melody::WarningLog::None();
  melody::Imported imported;
  melody::Problem problem;
  if (!melody::StreamMelody(bytes, options.settings, &text, &warnings,
                            &imported, &problem)) {
    file.Discard();
    Say(options.input, problem.where, problem.why);
    return Refused;
  }
  if (!text.Flush()) {
    file.Discard();
    Complain(text.Error());
    return NotWritten;
  }
  if (file.Commit(&message) != tools::CommitResult::Committed) {
    Complain(message);
    return NotWritten;
  }
  return Imported;
}

int Import(int argc, char** argv) {
  melody::ImportOptions options;
  std::string message;
  switch (melody::ParseImportOptions(argc, argv, &options, &message)) {
    case melody::ParseOutcome::Done:
      std::fputs(message.c_str(), stdout);
      return std::fflush(stdout) == 0 ? Imported : NotWritten;
    case melody::ParseOutcome::UsageError:
      Complain(message);
      return Refused;
    case melody::ParseOutcome::Import:
      break;
  }
  std::string bytes;
  if (!melody::ReadMelodyFile(options.input, &bytes, &message)) {
    Say(options.input, "", message);
    return Refused;
  }
  melody::WarningLog warnings;
  melody::Imported imported;
  melody::Problem problem;
  if (!melody::StreamMelody(bytes, options.settings, nullptr, &warnings,
                            &imported, &problem)) {
    Say(options.input, problem.where, problem.why);
    return Refused;
  }
  if (!options.verbose) {
    for (const melody::Warning& warning : warnings.Summary()) {
      Say(options.input, warning.where, "warning: " + warning.text);
    }
  }
  // Standard input was read whole: writing its file loses nothing.
  std::vector<std::string> inputs;
  if (options.input != "-") inputs.push_back(options.input);
  return WriteScript(options, bytes, inputs);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) is a failed write, told, not the end of
  // the process by SIGXFSZ.  Windows has no such limit.
#ifdef SIGXFSZ
  signal(SIGXFSZ, SIG_IGN);
#endif
  // The import keeps the file and the notes sounding: only a limit on the
  // process's memory below that (ulimit -v) leaves it short, and then it
  // says so; a temporary file is removed as the stack unwinds.
  try {
    return Import(argc, argv);
  } catch (const std::bad_alloc&) {
    Complain(
        "out of memory: the melody file is read whole, and its notes "
        "sounding at once are kept");
    return NotWritten;
  }
}
