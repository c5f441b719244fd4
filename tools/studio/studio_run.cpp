#include "studio_run.h"

#include <emscripten.h>

#include <cmath>
#include <memory>

#include "platform/core_calls.h"
#include "platform/posix/file.h"
#include "platform/web/run_host.h"
#include "render/square_source.h"

// The page's side (studio.js): a play's timeline as it is made, the sleep
// until the audio needs more of it, and the end of a run.  The sleeps are
// asynchronous (Asyncify): the core's stack is put aside until the page
// wakes it.
EM_JS(void, web_play_event, (double sample, int kind, int value),
      { Module.studio.playEvent(sample, kind, value); });
EM_JS(double, web_await_audio, (double sample), {
  return Asyncify.handleSleep(
      function(wakeUp) { Module.studio.awaitAudio(sample, wakeUp); });
});
// Gives the page its turn until the worklet next reports.
EM_JS(void, web_yield_to_page, (), {
  Asyncify.handleSleep(function(wakeUp) { Module.studio.yieldToPage(wakeUp); });
});
// Puts the run's stack aside for good: the core never returns, and the
// page's call into it returns here.
EM_JS(void, web_abandon_run, (), { Asyncify.handleSleep(function(wakeUp){}); });

namespace studio {

namespace {

enum class RunMode { Render, Play };

// Kinds of the play's events, as studio.js reads them.
enum PlayEventKind { PitchEvent = 0, PollEvent = 1, PassEvent = 2 };

// The WAV file's conversion, libsndfile's with clipping: the sample scaled
// to 32 bits (full scale 2^31), rounded, clipped, and its high 16 bits kept,
// which floors it to 16 bits.
int16_t Pcm16(float sample) {
  const float scaled = sample * 2147483648.0f;
  if (scaled >= 2147483647.0f) return 32767;
  if (scaled <= -2147483648.0f) return -32768;
  return static_cast<int16_t>(static_cast<int32_t>(std::lrintf(scaled)) >> 16);
}

class MemorySink : public render::SampleSink {
 public:
  explicit MemorySink(std::vector<int16_t>* samples) : samples_(samples) {}
  bool Write(const float* samples, std::size_t frames) override {
    for (std::size_t i = 0; i < frames; i++) {
      samples_->push_back(Pcm16(samples[i]));
    }
    return true;
  }

 private:
  std::vector<int16_t>* samples_;
};

// The play's timeline, on the render's clock.
struct PlayTimeline {
  explicit PlayTimeline(uint32_t rate = 48000) : clock(rate) {}
  render::VirtualClock clock;
  uint32_t lookahead = 0;
  int64_t position = 0;
  bool stopping = false;
};

RunMode mode = RunMode::Render;
RenderResult renderResult;
std::unique_ptr<render::SquareSource> renderTone;
std::unique_ptr<MemorySink> renderSink;
std::unique_ptr<render::RenderSession> renderSession;
PlayTimeline play;

[[noreturn]] void Abandon() {
  for (;;) web_abandon_run();
}

[[noreturn]] void FinishRender() {
  if (renderSink) renderSession->Finish();
  Abandon();
}

// Holds the core until the audio has come within the lookahead of where
// the core stands; a stopped play ends here.
void AwaitAudio() {
  while (!play.stopping) {
    const double needed = static_cast<double>(play.position) -
                          static_cast<double>(play.lookahead);
    if (web_await_audio(needed) >= needed) break;
  }
  if (play.stopping) Abandon();
}

// Every open of the script: the first starts the run, each further one is
// a rewind.
void ScriptOpening() {
  if (mode == RunMode::Render) {
    if (renderSession->ScriptOpened()) FinishRender();
    return;
  }
  // The page shows the line playing by its time from the pass's start.
  web_play_event(static_cast<double>(play.position), PassEvent,
                 static_cast<int>(play.clock.Opens()));
  // A pass that takes no time keeps the player busy with the tone
  // unchanged; the page gets its turn once a pass.
  if (play.clock.ScriptOpened()) {
    web_yield_to_page();
    if (play.stopping) Abandon();
  }
}

class PassWatcher : public posix::FileWatcher {
 public:
  void BeforeOpen() override { ScriptOpening(); }
  void Failed(posix::FileOperation, int error) override { lastError = error; }
  int lastError = 0;
};

PassWatcher passWatcher;

// The web platform's services' side of a run.
class StudioHost : public web::RunHost {
 public:
  void SetDivisor(uint16_t divisor) override {
    if (mode == RunMode::Render) {
      renderSession->SetDivisor(divisor);
    } else {
      web_play_event(static_cast<double>(play.position), PitchEvent, divisor);
    }
  }

  void Wait(uint16_t milliseconds) override {
    if (mode == RunMode::Render) {
      if (renderSession->Wait(milliseconds)) FinishRender();
      return;
    }
    play.position = play.clock.Wait(milliseconds);
    AwaitAudio();
  }

  void KeyboardPolled() override {
    if (mode == RunMode::Play) {
      web_play_event(static_cast<double>(play.position), PollEvent, 0);
    }
  }

  void NoteReport(const uint8_t* text, uint8_t length) override {
    renderResult.error.assign(reinterpret_cast<const char*>(text), length);
  }

  [[noreturn]] void EndRun(ExitStatus status) override {
    if (mode == RunMode::Render) {
      if (status == 0) FinishRender();
      if (renderResult.error.empty()) {
        renderResult.error = "the player stopped with error " +
                             std::to_string(static_cast<int>(status));
      }
    }
    EM_ASM({ Module.studio.runEnded($0); }, status);
    Abandon();
  }
};

StudioHost host;

[[noreturn]] void StartRun(RunMode runMode) {
  mode = runMode;
  passWatcher.lastError = 0;
  posix::WatchFiles(&passWatcher);
  web::HostRuns(&host);
  StartProgram();
}

}  // namespace

const RenderResult& LastRender() { return renderResult; }

void MeasureRender(const render::RenderLength& length, int64_t maxFrames) {
  renderResult = RenderResult();
  renderTone.reset();
  renderSink.reset();
  render::RenderLimits limits = render::LimitsOf(length);
  limits.endSample = maxFrames + 1;
  renderSession = std::make_unique<render::RenderSession>(length.rate, limits);
  StartRun(RunMode::Render);
}

const render::RenderSession* LastSession() { return renderSession.get(); }

void Render(const render::RenderLength& length) {
  renderResult = RenderResult();
  renderTone = std::make_unique<render::SquareSource>(length.rate);
  renderSink = std::make_unique<MemorySink>(&renderResult.samples);
  renderSession = std::make_unique<render::RenderSession>(
      length.rate, render::LimitsOf(length), renderTone.get(),
      renderSink.get());
  StartRun(RunMode::Render);
}

void StartPlay(uint32_t rate, uint32_t lookaheadFrames) {
  play = PlayTimeline(rate);
  play.lookahead = lookaheadFrames;
  StartRun(RunMode::Play);
}

void StopPlay() { play.stopping = true; }

}  // namespace studio
