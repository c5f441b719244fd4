#include "render_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "shown_name.h"

namespace render {

namespace {

RenderRun* run = nullptr;
FileFailure lastFailure;

void Note(const std::string& text) {
  std::fprintf(stderr, "tonescript-render: %s\n", text.c_str());
}

// A render that ends without the length it was asked for says why.
void NoteShortRender() {
  const RenderSession& session = *run->session;
  if (session.End() == RenderEnd::PassTookNoTime) {
    Note(ShownScript() +
         ": a pass through the script takes no time; stopped "
         "after " +
         Passes(session.PassesDone()) + ", " +
         std::to_string(session.Position()) + " samples");
  } else if (session.Position() == 0) {
    Note(ShownScript() +
         ": the script takes no time; the file holds no "
         "samples");
  }
}

// A timing-only run is a process of its own (see length_check.h): it ends
// without a word and without running the program's exit handlers.
[[noreturn]] void EndTimingRun(bool completed) {
  if (completed) {
    TimingReport report;
    report.end = run->session->End();
    report.passesDone = run->session->PassesDone();
    // A short write is a report the starter does not take.
    ssize_t written = write(run->timingReport, &report, sizeof report);
    (void)written;
  }
  _exit(completed ? EXIT_SUCCESS : EXIT_FAILURE);
}

}  // namespace

std::string Passes(uint32_t count) {
  return std::to_string(count) + (count == 1 ? " pass" : " passes");
}

void UseRenderRun(RenderRun* renderRun) { run = renderRun; }

RenderRun* CurrentRun() { return run; }

std::string ShownScript() { return tools::ShownName(run->script); }

const FileFailure& LastFileFailure() { return lastFailure; }

void NoteFileFailure(const char* operation, int error) {
  lastFailure.operation = operation;
  lastFailure.error = error;
}

void FinishRender() {
  if (run->output == nullptr) EndTimingRun(true);
  if (run->session->End() == RenderEnd::TimelessPitchChanges) {
    FailRender(ShownScript() +
               ": a pass through the script takes no time and changes the "
               "pitch, so the player changes it as fast as the processor "
               "runs: no length of that can be rendered");
  }
  if (!run->session->Finish()) {
    FailRender("cannot write " + run->output->Path() + ": " +
               run->output->WriteError());
  }
  std::string error;
  if (!run->output->Commit(&error)) FailRender(error);
  NoteShortRender();
  std::exit(EXIT_SUCCESS);
}

void FailRender(const std::string& message) {
  if (run->output == nullptr) EndTimingRun(false);
  run->output->Discard();
  Note(message);
  std::exit(EXIT_FAILURE);
}

}  // namespace render
