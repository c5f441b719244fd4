#include "live/device_clock.h"

#include <algorithm>
#include <cmath>

namespace live {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Loop bandwidth in Hz: wide at first, narrowing as 1 / (1 + seconds) to
// the steady value.
constexpr double StartBandwidth = 1.0;
constexpr double SteadyBandwidth = 0.1;
// How long the rate is measured before the loop takes it over.
constexpr double MeasureFor = 600e6;
constexpr int MeasureFrom = 3;
// A callback this far off the estimate is not jitter: the device stalled or
// the machine slept.
constexpr double StallError = 200e6;
// The rate is never taken further than this from the nominal one, whatever
// a burst of odd callbacks suggests.
constexpr double MaxRateError = 0.05;
// Once the loop governs, one update moves the mapping's phase by at most
// this share of the time it spans: a callback held up by a busy machine
// then shortens or lengthens no line by more than 0.4 %, while a true
// change of the device's rate is still followed by the rate term.
constexpr double MaxPhaseSlew = 0.004;
// The longest step of the loop's phase angle per update: beyond it the
// second-order loop's discrete form would ring.
constexpr double MaxOmega = 0.5;
// A server's stream: its clock is its card's, close to the nominal rate,
// and its callbacks jitter by far more than a card's.
constexpr double CalmBandwidthScale = 0.05;

static_assert(SteadyBandwidth > 0.0 && SteadyBandwidth < StartBandwidth,
              "the loop narrows from its start");
static_assert(MeasureFrom >= 2, "the rate needs two updates to be measured");
static_assert(StallError > 100e6,
              "a stall is far beyond any callback's jitter");
static_assert(MaxRateError > 0.025, "a card 2.5 % off is still followed");
static_assert(MaxPhaseSlew > 0.0 && MaxPhaseSlew < 0.01,
              "a late callback changes no line by 1 %");
static_assert(MaxOmega > 0.0 && MaxOmega <= 0.5,
              "the capped loop stays well damped");
static_assert(
    CalmBandwidthScale * SteadyBandwidth < 0.01,
    "a server's jitter of milliseconds moves the mapping by microseconds");

}  // namespace

DeviceClock::DeviceClock(double nominalRate)
    : nominalPeriod_(1e9 / nominalRate), period_(1e9 / nominalRate) {}

void DeviceClock::Reset(bool calm) {
  started_ = false;
  phaseAfresh_ = false;
  bandwidthScale_ = calm ? CalmBandwidthScale : 1.0;
  period_ = nominalPeriod_;
}

void DeviceClock::Update(int64_t now, int64_t end) {
  if (!started_ || end <= position_) {
    Start(now, end);
    return;
  }
  double frames = static_cast<double>(end - position_);
  double span = frames * period_;
  double predicted = time_ + span;
  double error = static_cast<double>(now) - predicted;
  position_ = end;
  if (phaseAfresh_ || std::fabs(error) > StallError) {
    TakePhase(now);
    return;
  }
  lockedFor_ += span;
  if (MeasureRate(now, end)) return;
  LoopStep(frames, span, predicted, error);
}

void DeviceClock::Start(int64_t now, int64_t end) {
  started_ = true;
  position_ = end;
  time_ = static_cast<double>(now);
  lockedFor_ = 0.0;
  updates_ = 0;
  // The first callback is the device filling its buffer, or a burst while
  // its thread starts: its phase is taken for the next one's.
  sincePhase_ = 0;
  measured_ = false;
}

// A move of the device's pace keeps the loop's narrowed bandwidth; a stall
// (the machine slept) starts it wide again.
void DeviceClock::TakePhase(int64_t now) {
  if (!phaseAfresh_) lockedFor_ = 0.0;
  phaseAfresh_ = false;
  time_ = static_cast<double>(now);
  sincePhase_ = 1;
}

bool DeviceClock::MeasureRate(int64_t now, int64_t end) {
  if (++updates_ == MeasureFrom) {
    // A device's first buffers come in a burst while its thread starts up.
    fit_ = Fit{};
    firstTime_ = static_cast<double>(now);
    firstPosition_ = end;
  }
  if (measured_ || updates_ < MeasureFrom) return false;
  fit_.Add(static_cast<double>(end - firstPosition_),
           static_cast<double>(now) - firstTime_);
  if (updates_ == MeasureFrom || bandwidthScale_ != 1.0 ||
      lockedFor_ < MeasureFor) {
    return false;
  }
  // The device's rate straight from the callbacks so far, far closer than
  // the loop has come by now on a card several per cent off: the loop goes
  // on from there, and from the phase of the line fitted through them (one
  // callback's lateness would stay in the mapping for as long as the loop
  // takes to forget it).
  measured_ = true;
  double measured = fit_.Slope();
  if (std::fabs(measured / nominalPeriod_ - 1.0) >= MaxRateError) return false;
  period_ = measured;
  time_ =
      firstTime_ + fit_.At(static_cast<double>(end - firstPosition_), measured);
  sincePhase_ = fit_.count;
  return true;
}

void DeviceClock::LoopStep(double frames, double span, double predicted,
                           double error) {
  double bandwidth =
      bandwidthScale_ *
      std::max(SteadyBandwidth, StartBandwidth / (1.0 + lockedFor_ * 1e-9));
  // Adriaensen's loop coefficients for this update's interval; the
  // interval is capped so that a long one cannot make the loop unstable.
  double omega = std::min(2.0 * Pi * bandwidth * span * 1e-9, MaxOmega);
  // Until the loop's own gain is the smaller, the phase is the mean of the
  // callbacks since it was taken: a narrow loop would otherwise keep the
  // lateness of the first callback for tens of seconds, and the mapping
  // would drift by it meanwhile.
  double loopGain = std::sqrt(2.0) * omega;
  double meanGain = 1.0 / static_cast<double>(++sincePhase_);
  if (meanGain > loopGain) {
    // A calm device's updates after the one whose phase is taken jitter by
    // milliseconds about it: the mean moves no line by more than the loop's
    // own slew.
    double step = meanGain * error;
    if (bandwidthScale_ != 1.0 && sincePhase_ > 1) {
      step = std::clamp(step, -MaxPhaseSlew * span, MaxPhaseSlew * span);
    }
    time_ = predicted + step;
    // The errors the mean takes up are the phase's, not evidence of the
    // rate: a calm loop would keep a rate kicked by them for minutes.
    return;
  }
  double maxStep = MaxPhaseSlew * span;
  double step = std::clamp(loopGain * error, -maxStep, maxStep);
  time_ = predicted + step;
  // The rate hears the error as the phase does, limited alike, so that the
  // two stay one loop.
  period_ += omega * omega * (step / loopGain) / frames;
  period_ = std::clamp(period_, nominalPeriod_ * (1.0 - MaxRateError),
                       nominalPeriod_ * (1.0 + MaxRateError));
}

double DeviceClock::PositionAt(double time) const {
  return static_cast<double>(position_) + (time - time_) / period_;
}

double DeviceClock::TimeOf(double position) const {
  return time_ + (position - static_cast<double>(position_)) * period_;
}

}  // namespace live
