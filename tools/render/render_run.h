// What the render platform's services act on: the session, the output and
// the script, set up by main before the core starts.
#pragma once

#include <string>

#include "render/render_session.h"
#include "wav_writer.h"

namespace render {

struct RenderRun {
  std::string script;
  RenderSession* session = nullptr;
  // None in a timing-only run, which sends a TimingReport to
  // `timingReport` at its end instead, and ends silently on a failure.
  WavWriter* output = nullptr;
  int timingReport = -1;
};

// How a timing-only run ended: written whole, once, by the process that
// ran it.
struct TimingReport {
  RenderEnd end = RenderEnd::NotYet;
  uint32_t passesDone = 0;
};

// The run the platform's services use; set once by main.
void UseRenderRun(RenderRun* run);
RenderRun* CurrentRun();

// The script as the messages name it (shown_name.h).
std::string ShownScript();

// The last failure of the file services, for the message when the core
// ends with an error.
struct FileFailure {
  const char* operation = nullptr;  // "open", "reopen", "read", "close"
  int error = 0;                    // errno
};
const FileFailure& LastFileFailure();

// Notes a failed file service.
void NoteFileFailure(const char* operation, int error);

// Completes the file and ends the process with status 0, or with status 1
// and a message when it cannot be written.
[[noreturn]] void FinishRender();

// Removes the output and ends the process with status 1 after writing
// "tonescript-render: <message>" to standard error.
[[noreturn]] void FailRender(const std::string& message);

}  // namespace render
