#include "render_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "render_messages.h"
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
  const std::string note = ShortRenderNote(ShownScript(), *run->session);
  if (!note.empty()) Note(note);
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
  const std::string refusal = TimelessRefusal(ShownScript(), *run->session);
  if (!refusal.empty()) FailRender(refusal);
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
