/*
 * Turns the script's waits into positions on a sample timeline and draws the tone source up to
 * each one, so that a pitch change falls between two stretches of samples. Wait and ScriptOpened
 * record the reason for an end in end_ and return whether to stop; ScriptRead only reports that
 * its byte limit is reached. Finish comes last and brings out what the source's latency still
 * holds.
 */
#include "render/render_session.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {
constexpr std::size_t ChunkFrames = 4096;
}

RenderLimits LimitsOf(const RenderLength& length) {
  RenderLimits limits;
  limits.passes = length.passes;
  if (length.seconds) {
    // Rounded to the nearest sample: 0.5 seconds at 48000 end at sample 24000.
    limits.endSample = std::llround(*length.seconds * length.rate);
  }
  if (!limits.passes && !limits.endSample) limits.passes = 1;
  return limits;
}

RenderSession::RenderSession(uint32_t rate, const RenderLimits& limits,
                             ToneSource* tone, SampleSink* sink)
    : limits_(limits),
      tone_(tone),
      sink_(sink),
      buffer_(ChunkFrames),
      clock_(rate) {}

RenderSession::RenderSession(uint32_t rate, const RenderLimits& limits)
    : RenderSession(rate, limits, nullptr, nullptr) {
  // Without a source, RenderTo returns before it needs the buffer.
  buffer_.clear();
}

void RenderSession::SetDivisor(uint16_t divisor) {
  // Setting the same divisor again is no change, and ScriptOpened forgets the divisor between
  // passes.
  if (passDivisor_ && *passDivisor_ != divisor) passChangesPitch_ = true;
  passDivisor_ = divisor;
  if (tone_ != nullptr) tone_->SetDivisor(divisor);
}

bool RenderSession::Wait(uint16_t milliseconds) {
  // A wait of 0 moves no time, so the count runs on.
  if (milliseconds > 0) timelessBytes_ = 0;
  int64_t target = clock_.Wait(milliseconds);
  if (limits_.endSample && target >= *limits_.endSample) {
    // The wait that crosses the end is cut there: with an end at 24000, a target of 30000 becomes
    // 24000.
    target = *limits_.endSample;
    end_ = RenderEnd::EndSampleReached;
  }
  RenderTo(target);
  return end_ != RenderEnd::NotYet;
}

bool RenderSession::ScriptOpened() {
  const bool tookNoTime = clock_.ScriptOpened();
  if (clock_.PassesDone() == 0) return false;
  // Tested before the timeless case, so a script without waits still ends as PassesDone when one
  // pass is asked for.
  if (limits_.passes && clock_.PassesDone() >= *limits_.passes) {
    end_ = RenderEnd::PassesDone;
  } else if (tookNoTime) {
    EndTimelessPass();
  }
  passDivisor_.reset();
  passChangesPitch_ = false;
  return end_ != RenderEnd::NotYet;
}

void RenderSession::EndTimelessPass() {
  // Passes of no time reach any number of passes before any sample.
  if (!limits_.endSample || limits_.passes) {
    end_ = RenderEnd::PassTookNoTime;
  } else if (passChangesPitch_) {
    end_ = RenderEnd::TimelessPitchChanges;
  } else {
    // Every further pass sets that same pitch again, or none: it sounds on.
    RenderTo(*limits_.endSample);
    // A failed write in RenderTo must stay the reason for the end.
    if (end_ == RenderEnd::NotYet) end_ = RenderEnd::EndSampleReached;
  }
}

bool RenderSession::ScriptRead(std::size_t bytes) {
  timelessBytes_ += bytes;
  return timelessBytes_ >= limits_.timelessBytes;
}

bool RenderSession::Finish() {
  // The changes up to the end are in the source; its latency still holds
  // the last of their samples.
  const int64_t end = position_;
  if (tone_ == nullptr) return true;
  RenderTo(end + static_cast<int64_t>(tone_->LatencyFrames()));
  // RenderTo moved the position on by the latency, which is not part of the render's length.
  position_ = end;
  return end_ != RenderEnd::WriteFailed;
}

// With a latency of 100 and a position of 5000, the first chunk takes 4096 frames and writes 3996,
// and the second takes and writes 904. The 100 frames still missing come out in Finish.
void RenderSession::RenderTo(int64_t position) {
  if (tone_ == nullptr) {
    position_ = position;
    return;
  }
  const int64_t latency = static_cast<int64_t>(tone_->LatencyFrames());
  while (sourceCalls_ < position && end_ != RenderEnd::WriteFailed) {
    const std::size_t frames = static_cast<std::size_t>(
        std::min<int64_t>(position - sourceCalls_, ChunkFrames));
    tone_->Render(buffer_.data(), frames);
    // The first `latency` frames come before the render's first sample.
    const int64_t skip = std::clamp<int64_t>(latency - sourceCalls_, 0, frames);
    sourceCalls_ += static_cast<int64_t>(frames);
    const std::size_t kept = frames - static_cast<std::size_t>(skip);
    if (kept > 0 && !sink_->Write(buffer_.data() + skip, kept)) {
      end_ = RenderEnd::WriteFailed;
    }
  }
  position_ = position;
}

}  // namespace render
