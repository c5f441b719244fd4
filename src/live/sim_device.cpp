/*
 * Feeds a simulated card from the engine: a round works out how much of the buffer has played,
 * renders that many new samples and sets the next wake for when a period is free again. The first
 * round fills the whole buffer and starts the clock. Samples are kept from the first one on, so an
 * index in the list is also a position on the clock.
 */
#include "live/sim_device.h"

#include <algorithm>
#include <cmath>

#include "live/time_units.h"

namespace live::sim {

SimDevice::SimDevice(SoundEngine* engine, const DeviceSetup& setup, int64_t now)
    : engine_(engine),
      setup_(setup),
      rate_(SoundEngine::SampleRate * (1.0 + setup.rateError)),
      late_(setup.seed, setup.late, 0.0, setup.spikeEvery, setup.spike) {
  engine_->StartStream(setup.lead, 0, setup.calm);
  // The first write fills the buffer: its first sample is asked for that
  // long before the moment it is written.
  engine_->AwaitScript(-static_cast<int64_t>(setup.buffer) *
                       NanosecondsPerSecond / SoundEngine::SampleRate);
  wake_ = now;
}

void SimDevice::Close(int64_t at) {
  engine_->StopStream();
  closed_ = at;
}

int64_t SimDevice::NextEvent() const {
  // While the first write is held wake_ stays put, so the round is due as soon as the engine lets
  // go.
  if (engine_->FirstWriteHeld() || closed_ != Never) return Never;
  return wake_;
}

double SimDevice::RoomAt() const {
  // With 960 samples written, a buffer of 960 and a period of 240, room comes when sample 240 is
  // due.
  double due = static_cast<double>(samples_.size()) -
               static_cast<double>(setup_.buffer) +
               static_cast<double>(setup_.period);
  return clock_->TimeOf(due);
}

void SimDevice::ApplyDisturbances(int64_t now) {
  if (stall_ && stall_->at <= now) {
    // Placed at the event's own time, even when this wake came later.
    clock_->Stall(static_cast<double>(stall_->at), stall_->amount);
    stall_.reset();
  }
  if (jump_ && jump_->at <= now) {
    clock_->Jump(static_cast<double>(jump_->at), jump_->amount);
    jump_.reset();
  }
}

void SimDevice::Step(int64_t now) {
  std::size_t frames = setup_.buffer;
  if (clock_) {
    ApplyDisturbances(now);
    double played = clock_->PositionAt(static_cast<double>(now));
    double room = static_cast<double>(setup_.buffer) -
                  (static_cast<double>(samples_.size()) - std::floor(played));
    // Once the card has run past the last written sample, the room exceeds the buffer, and one
    // write both catches up and refills it.
    frames = static_cast<std::size_t>(std::max(0.0, room));
  }
  if (frames >= setup_.period || !clock_) {
    std::size_t from = samples_.size();
    samples_.resize(from + frames);
    engine_->Render(now, samples_.data() + from, frames);
  }
  if (!clock_) {
    // The card starts once its buffer is full.
    clock_.emplace(static_cast<double>(now), rate_);
    started_ = now;
  }
  double next = RoomAt();
  for (const std::optional<Event>* event : {&stall_, &jump_}) {
    if (*event) next = std::min(next, static_cast<double>((*event)->at));
  }
  // At least 1 ns ahead, so the bench's time moves on; rounding up keeps the wake from falling
  // just before the room.
  wake_ =
      std::max(now + 1, static_cast<int64_t>(std::ceil(next + late_.Next())));
}

int64_t SimDevice::Latency(int64_t now) const {
  if (!clock_) return 0;
  double held = static_cast<double>(samples_.size()) -
                clock_->PositionAt(static_cast<double>(now));
  return static_cast<int64_t>(std::max(0.0, held) * 1e9 / rate_);
}

void SimDevice::AddTo(Recording* recording) const {
  if (!clock_) return;
  const SimClock& clock = *clock_;
  double closed = static_cast<double>(closed_);
  recording->Add(samples_, [&clock, closed](int64_t sample) {
    double position = static_cast<double>(sample);
    double time = clock.TimeOf(position);
    return clock.Skipped(position) || time >= closed ? std::nan("") : time;
  });
}

}  // namespace live::sim
