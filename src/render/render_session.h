// The render's timeline: the script's waits turned into samples on a
// virtual clock (virtual_clock.h), the speaker's pitch changes placed on
// those samples, and the end of the render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/virtual_clock.h"

namespace render {

// The square-wave source: synth::SquareSynth behind an interface, so that
// the tests can see where each change lands.
class ToneSource {
 public:
  virtual ~ToneSource() = default;
  virtual void SetDivisor(uint16_t divisor) = 0;
  virtual void Render(float* out, std::size_t frames) = 0;
  // How many frames the output runs behind the calls.
  virtual std::size_t LatencyFrames() const = 0;
};

// Where the samples go.  False when they could not be written.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual bool Write(const float* samples, std::size_t frames) = 0;
};

// The checker's bound on its reading, 16 MiB: here, of the script read
// while the render's time stands still.
constexpr uint64_t DefaultTimelessBytes = uint64_t{16} << 20;

struct RenderLimits {
  // The render ends after this many passes through the script...
  std::optional<uint32_t> passes;
  // ...or at this sample, whichever comes first.
  std::optional<int64_t> endSample;
  // Only waits move the render on: a script that gives this many bytes
  // without one (a line that never ends, an endless device) would never
  // reach either end.
  uint64_t timelessBytes = DefaultTimelessBytes;
};

enum class RenderEnd {
  NotYet,
  PassesDone,
  EndSampleReached,
  // A whole pass took no time: more passes would never reach the end.
  PassTookNoTime,
  // ...and it changed the pitch: the player changes it as fast as the
  // processor runs, which no length of samples can hold.
  TimelessPitchChanges,
  WriteFailed,
};

// How long a render is asked to run, in tonescript-render's options and
// the studio's alike.
struct RenderLength {
  uint32_t rate = 48000;
  std::optional<double> seconds;
  std::optional<uint32_t> passes;
};

// What a length asks for: once through the script unless a length in
// seconds or a number of passes says otherwise.
RenderLimits LimitsOf(const RenderLength& length);

class RenderSession {
 public:
  RenderSession(uint32_t rate, const RenderLimits& limits, ToneSource* tone,
                SampleSink* sink);
  // Timing only: the same timeline and ends, without synthesis or output,
  // so that a run through the script finds the render's length at the cost
  // of reading it.
  RenderSession(uint32_t rate, const RenderLimits& limits);

  // The speaker's pitch from the current sample on (0: silence).
  void SetDivisor(uint16_t divisor);

  // Renders the wait.  True when the render has reached its end.
  bool Wait(uint16_t milliseconds);

  // Called at every open of the script: the first starts the first pass,
  // each further one ends a pass.  True when the render ends here.  A pass
  // that took no time sounds one pitch for ever when it set no other: with
  // an end sample and no number of passes, that pitch is rendered up to it.
  bool ScriptOpened();

  // Counts `bytes` more of the script read.  True when the bytes read
  // since the last wait that took time reach limits.timelessBytes: the
  // render cannot end.
  bool ScriptRead(std::size_t bytes);

  // Writes the samples still held by the source's latency, up to the end.
  // False when the sink failed.
  bool Finish();

  RenderEnd End() const { return end_; }
  // The render's length so far, in samples: its position on the timeline.
  int64_t Position() const { return position_; }
  uint32_t PassesDone() const { return clock_.PassesDone(); }

 private:
  // Runs the source until its calls stand at `position`, writing what comes
  // out beyond the latency.
  void RenderTo(int64_t position);
  // A pass of no time: its one pitch up to the end sample, or the end.
  void EndTimelessPass();

  RenderLimits limits_;
  ToneSource* tone_;
  SampleSink* sink_;
  std::vector<float> buffer_;
  VirtualClock clock_;
  uint64_t timelessBytes_ = 0;  // Script bytes read since time last moved.
  int64_t position_ = 0;        // Where the next change falls.
  int64_t sourceCalls_ = 0;     // Frames taken from the source.
  // The pass set a divisor, and another one after it.
  std::optional<uint16_t> passDivisor_;
  bool passChangesPitch_ = false;
  RenderEnd end_ = RenderEnd::NotYet;
};

}  // namespace render
