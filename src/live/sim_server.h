// A simulated sound server for the engine's test bench, fed as the sound
// server is through its client library: a queue of 220 ms that the server
// asks to have topped up a request at a time, read by a sink that renders
// in blocks some way ahead of its card; a change wakes the client, which
// rewrites what the sink has not yet taken.  Its clock is its own
// (sim_clock.h): off the nominal rate, with moves to a sink that plays
// later or earlier, and freezes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "live/change_signal.h"
#include "live/sim_clock.h"
#include "live/sim_recording.h"
#include "live/sound_engine.h"

namespace live::sim {

// The engine's wake-up for an output, as a flag with the time it was
// raised at (the bench's own time, `*now`).
class SimSignal : public ChangeSignal {
 public:
  explicit SimSignal(const int64_t* now) : now_(now) {}
  void Raise() override;
  void Take() override { raised_ = false; }
  bool Raised() const { return raised_; }
  int64_t RaisedAt() const { return raisedAt_; }

 private:
  const int64_t* now_;
  bool raised_ = false;
  int64_t raisedAt_ = 0;
};

struct ServerSetup {
  double rateError = 0.0;
  int64_t target = 220000000;    // The queue the server keeps...
  int64_t asked = 220000000;     // ... and the one the client asked for.
  int64_t request = 102000000;   // What it asks for at a time.
  int64_t sinkAhead = 16000000;  // The sink renders this far ahead.
  int64_t lead = 27000000;       // The output's lead and reach.
  int64_t reach = 10000000;
  std::size_t block = SoundEngine::SampleRate / 200;  // The sink's block.
  // The server's requests come up to this late or early; the client's
  // thread wakes for a change up to this late; the server takes a write up
  // up to this late; its latency figure is off by up to this either way.
  double requestLate = 2e6, requestEarly = 1e6;
  double wakeLate = 0.5e6;
  double applyLate = 2e6;
  double latencyError = 0.2e6;
  // The sink's latency as the server says it: 0 where it says none.
  bool saysSinkLatency = true;
  // The client's buffer for a rewrite.
  std::size_t most = SoundEngine::SampleRate;
  uint32_t seed = 1;
};

class SimServer {
 public:
  // Connects at `now`, as the output does once the server answers.
  SimServer(SoundEngine* engine, SimSignal* signal, const ServerSetup& setup,
            int64_t now);

  int64_t NextEvent();
  // The server's or the client's next event, at `now` (NextEvent() or
  // later).
  void Step(int64_t now);

  // From `at` on the stream plays `later` ns later (a sink further from
  // its card; negative: closer, the sound skips); or the server stops for
  // `length` ns.  At most one of each.
  void MoveAt(int64_t at, int64_t later) { move_ = {at, later}; }
  void FreezeAt(int64_t at, int64_t length) { freeze_ = {at, length}; }
  // From `at` on the stream plays on a sink that renders `ahead` ns ahead
  // of its card (one with more buffering): what it takes from then on
  // sounds that much later.  The server tells it as a move.
  void RenderAheadAt(int64_t at, int64_t ahead) { renderAhead_ = {at, ahead}; }

  // The output closes the stream at `at` (the server went away): what the
  // sink had not played is never heard.
  void Close(int64_t at);

  void AddTo(Recording* recording) const;
  // When stream sample `sample` sounds (the first write's, 0).
  double SoundTimeOf(int64_t sample) const;
  // Samples a rewrite came too late for (the sink had taken them), and
  // the times the sink ran dry.
  std::size_t LateRewrites() const { return lateRewrites_; }
  std::size_t Underruns() const { return underruns_; }
  // The longest rewrite, in samples.
  std::size_t LongestRewrite() const { return longestRewrite_; }
  const std::vector<float>& Samples() const { return samples_; }

 private:
  static constexpr int64_t Never = std::numeric_limits<int64_t>::max();
  struct Event {
    int64_t at;
    int64_t amount;
  };

  int64_t Frames(int64_t ns) const;
  // Samples the sink has taken by `time`.
  int64_t TakenBy(double time) const;
  double NextRequest() const;
  int64_t FrozenUntil(int64_t time) const;
  void Write(int64_t now, std::size_t frames);
  void WriteRewrite(int64_t now);
  void ChangeMade(int64_t now);
  void Disturb(int64_t now);

  SoundEngine* engine_;
  SimSignal* signal_;
  ServerSetup setup_;
  double rate_;
  Jitter requestJitter_, wakeJitter_, applyJitter_, latencyJitter_;
  std::optional<SimClock> clock_;  // When the sink takes each sample.
  std::vector<float> samples_;
  std::vector<float> buffer_;  // The client's, `most` long.
  int64_t requestAt_ = Never;
  int64_t wakeAt_ = Never;  // For a change.
  int64_t closed_ = Never;
  // How far ahead of the sound its sink renders the samples from
  // `aheadFrom_` on.
  double RenderedAhead(int64_t sample) const;
  // What the client takes for it: the server's word, never less than its
  // own figure.
  int64_t SaidAhead() const;

  std::optional<Event> move_, freeze_, frozen_, renderAhead_;
  int64_t ahead_ = 0;
  int64_t aheadFrom_ = std::numeric_limits<int64_t>::max();
  std::size_t lateRewrites_ = 0;
  std::size_t underruns_ = 0;
  std::size_t longestRewrite_ = 0;
};

}  // namespace live::sim
