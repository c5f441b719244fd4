/*
 * Plays the sound server's part against the engine, one timed event at a time. The caller takes a
 * moment from NextEvent and passes it to Step, which handles a disturbance of the clock, the
 * client's wake for a change, or a request for more sound. `samples_` holds the whole stream by
 * sample number: rendering appends to it, and rewrites replace its end as far as the sink has not
 * taken it. What is taken follows from `clock_`, which starts with the first write.
 */
#include "live/sim_server.h"

#include <algorithm>
#include <cmath>

#include "live/time_units.h"

namespace live::sim {

void SimSignal::Raise() {
  // Further raises before the take keep the first time, from which the client's wake is reckoned.
  if (!raised_) raisedAt_ = *now_;
  raised_ = true;
}

SimServer::SimServer(SoundEngine* engine, SimSignal* signal,
                     const ServerSetup& setup, int64_t now)
    : engine_(engine),
      signal_(signal),
      setup_(setup),
      rate_(SoundEngine::SampleRate * (1.0 + setup.rateError)),
      requestJitter_(setup.seed, setup.requestLate, setup.requestEarly),
      wakeJitter_(setup.seed + 1, setup.wakeLate),
      applyJitter_(setup.seed + 2, setup.applyLate),
      latencyJitter_(setup.seed + 3, setup.latencyError, setup.latencyError),
      buffer_(setup.most) {
  // This comes before AwaitScript: it clears the wait for the script and sets the lead that
  // AwaitScript reckons from.
  engine_->StartStream(setup.lead, setup.asked, true, setup.reach);
  // The first write's first sample sounds as far ahead as the sink
  // renders.
  engine_->AwaitScript(setup.sinkAhead);
  requestAt_ = now;
}

int64_t SimServer::Frames(int64_t ns) const {
  return ns * SoundEngine::SampleRate / NanosecondsPerSecond;
}

int64_t SimServer::FrozenUntil(int64_t time) const {
  if (frozen_ && time >= frozen_->at && time < frozen_->at + frozen_->amount) {
    return frozen_->at + frozen_->amount;
  }
  return time;
}

void SimServer::Close(int64_t at) {
  engine_->StopStream();
  closed_ = at;
}

double SimServer::RenderedAhead(int64_t sample) const {
  return static_cast<double>(sample >= aheadFrom_ ? ahead_ : setup_.sinkAhead);
}

int64_t SimServer::SaidAhead() const {
  bool changed = aheadFrom_ != std::numeric_limits<int64_t>::max();
  int64_t ahead = changed ? ahead_ : setup_.sinkAhead;
  return std::max(setup_.sinkAhead, setup_.saysSinkLatency ? ahead : 0);
}

double SimServer::SoundTimeOf(int64_t sample) const {
  return clock_->TimeOf(static_cast<double>(sample)) + RenderedAhead(sample);
}

int64_t SimServer::NextEvent() {
  if (closed_ != Never) return Never;
  // The delay is drawn once per wake, as `wakeAt_` stays set until Step clears it. Step does not
  // look at the signal itself, so a change wakes the client only through this call.
  if (signal_->Raised() && wakeAt_ == Never) {
    wakeAt_ = signal_->RaisedAt() + static_cast<int64_t>(wakeJitter_.Next());
  }
  int64_t next = std::min(requestAt_, wakeAt_);
  for (const std::optional<Event>* event : {&move_, &freeze_, &renderAhead_}) {
    if (*event) next = std::min(next, (**event).at);
  }
  return next == Never ? Never : FrozenUntil(next);
}

int64_t SimServer::TakenBy(double time) const {
  if (!clock_) return 0;
  auto block = static_cast<int64_t>(setup_.block);
  auto played = static_cast<int64_t>(std::floor(clock_->PositionAt(time)));
  // The sink takes whole blocks: with blocks of 240, position 500 means 720 taken, and position 0
  // already 240.
  return (played / block + 1) * block;
}

double SimServer::NextRequest() const {
  auto block = static_cast<int64_t>(setup_.block);
  int64_t due = static_cast<int64_t>(samples_.size()) - Frames(setup_.target) +
                Frames(setup_.request);
  // The inverse of TakenBy: with blocks of 240 and 500 samples due, three blocks are needed, and
  // the third is taken as position 480 is reached.
  int64_t first = std::max<int64_t>(0, (due + block - 1) / block - 1);
  return clock_->TimeOf(static_cast<double>(first * block));
}

void SimServer::Disturb(int64_t now) {
  if (move_ && move_->at <= now) {
    if (move_->amount > 0) {
      clock_->Stall(static_cast<double>(move_->at),
                    static_cast<double>(move_->amount));
    } else {
      clock_->Jump(static_cast<double>(move_->at),
                   -static_cast<double>(move_->amount) * rate_ / 1e9);
    }
    move_.reset();
    engine_->StreamMoved();
  }
  if (freeze_ && freeze_->at <= now) {
    clock_->Stall(static_cast<double>(freeze_->at),
                  static_cast<double>(freeze_->amount));
    frozen_ = freeze_;
    freeze_.reset();
  }
  if (renderAhead_ && renderAhead_->at <= now) {
    ahead_ = renderAhead_->amount;
    // Reckoned on the clock as the move and the freeze above left it. Samples taken before this
    // keep the old sink's distance.
    aheadFrom_ = TakenBy(static_cast<double>(renderAhead_->at));
    renderAhead_.reset();
    engine_->StreamMoved();
  }
}

void SimServer::Step(int64_t now) {
  bool disturbed = false;
  for (const std::optional<Event>* event : {&move_, &freeze_, &renderAhead_}) {
    disturbed |= *event && (**event).at <= now;
  }
  if (disturbed) {
    Disturb(now);
    // The clock or the sink has changed, so the request is timed anew. Another event due now waits
    // for the next call.
    if (clock_) requestAt_ = static_cast<int64_t>(NextRequest());
    return;
  }
  if (wakeAt_ <= requestAt_) {
    wakeAt_ = Never;
    ChangeMade(now);
    return;
  }
  requestAt_ = Never;
  int64_t queued = static_cast<int64_t>(samples_.size()) -
                   std::min(TakenBy(static_cast<double>(now)),
                            static_cast<int64_t>(samples_.size()));
  if (clock_ && TakenBy(static_cast<double>(now)) >
                    static_cast<int64_t>(samples_.size())) {
    ++underruns_;
  }
  Write(now, static_cast<std::size_t>(
                 std::max<int64_t>(0, Frames(setup_.target) - queued)));
}

void SimServer::Write(int64_t now, std::size_t frames) {
  // The first write waits for the script's first line; the server's
  // request stands meanwhile.
  if (frames == 0) {
    if (clock_) requestAt_ = static_cast<int64_t>(NextRequest());
    return;
  }
  if (engine_->FirstWriteHeld()) {
    requestAt_ = Never;
    return;
  }
  engine_->TakeChangeSignal();
  int64_t delay = SaidAhead();
  if (clock_) {
    double sounds = SoundTimeOf(static_cast<int64_t>(samples_.size()));
    delay =
        std::max(delay, static_cast<int64_t>(sounds - static_cast<double>(now) +
                                             latencyJitter_.Next()));
  }
  // The engine must know where the sound is before it places changes. The rewrite must come before
  // the append, since it replaces the end of `samples_` as it stands.
  engine_->FollowSound(now, delay);
  WriteRewrite(now);
  std::size_t from = samples_.size();
  samples_.resize(from + frames);
  engine_->Render(now, samples_.data() + from, frames);
  if (!clock_) {
    clock_.emplace(static_cast<double>(now) + applyJitter_.Next(), rate_);
  }
  requestAt_ = static_cast<int64_t>(NextRequest() + requestJitter_.Next());
}

void SimServer::WriteRewrite(int64_t now) {
  std::size_t frames =
      engine_->Rewrite(now, buffer_.data(), buffer_.size(), SaidAhead());
  if (frames == 0) return;
  longestRewrite_ = std::max(longestRewrite_, frames);
  // The server takes the write up a little later; what its sink has
  // rendered meanwhile keeps the old samples.
  int64_t applied =
      FrozenUntil(now + static_cast<int64_t>(applyJitter_.Next()));
  int64_t taken = TakenBy(static_cast<double>(applied));
  std::size_t from = samples_.size() - frames;
  for (std::size_t index = 0; index < frames; ++index) {
    int64_t sample = static_cast<int64_t>(from + index);
    // With 1000 samples rewritten from 9000 on and 9240 taken, the first 240 keep their old
    // values, and only those that would have differed count as late.
    if (sample >= taken) {
      samples_[from + index] = buffer_[index];
    } else if (samples_[from + index] != buffer_[index]) {
      ++lateRewrites_;
    }
  }
}

void SimServer::ChangeMade(int64_t now) {
  engine_->TakeChangeSignal();
  if (!engine_->Streaming()) return;
  // The first write, once the script's first line no longer holds it.
  if (engine_->Callbacks() == 0) {
    // A first write that was held left no request standing, so this wake starts the stream. The
    // queue is still empty, hence the whole target.
    Write(now, static_cast<std::size_t>(Frames(setup_.target)));
    return;
  }
  WriteRewrite(now);
}

void SimServer::AddTo(Recording* recording) const {
  if (!clock_) return;
  const SimClock& clock = *clock_;
  double closed = static_cast<double>(closed_);
  // Reads the samples as the rewrites have left them, so it belongs at the end of a run. For a
  // stream not closed, `closed` is the largest time there is and cuts nothing off.
  recording->Add(samples_, [this, &clock, closed](int64_t sample) {
    double time = SoundTimeOf(sample);
    bool skipped = clock.Skipped(static_cast<double>(sample));
    return skipped || time >= closed ? std::nan("") : time;
  });
}

}  // namespace live::sim
