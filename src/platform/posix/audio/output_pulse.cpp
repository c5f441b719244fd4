#include "platform/posix/audio/output_pulse.h"

#include <pulse/pulseaudio.h>
#include <time.h>

#include <algorithm>
#include <atomic>

#include "platform/posix/audio/thread_priority.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

constexpr uint32_t BytesPerMs = SoundEngine::SampleRate / 1000 * sizeof(float);
// The server keeps 40 ms queued for the stream and asks for 10 ms at a
// time.  The server's main thread, which takes the stream's data, is an
// ordinary one: with every core busy, 10 and 20 ms ran dry now and then
// (gaps of 2.5 to 10 ms); 40 ms never did.
constexpr uint32_t TargetBytes = 40 * BytesPerMs;
constexpr uint32_t RequestBytes = 10 * BytesPerMs;
// The server's requests, and the player's own wake-ups, come a few
// milliseconds late now and then on a busy machine (5 ms of lead left
// changes up to 3 ms late with every core busy; 15 ms none); the lead
// covers that.
constexpr int64_t Lead = 15 * NanosecondsPerMillisecond;
constexpr std::size_t MostFrames = 48000;

pa_threaded_mainloop* mainloop = nullptr;
pa_context* context = nullptr;
pa_stream* stream = nullptr;
SoundEngine* engine = nullptr;
std::atomic<int64_t> latency{20 * NanosecondsPerMillisecond};
float buffer[MostFrames];

void Write(pa_stream* target, size_t bytes, void*) {
  FavourAudioThread();
  int64_t now = MonotonicNanoseconds();
  size_t frames = std::min(bytes / sizeof(float), MostFrames);
  engine->Render(now, buffer, frames);
  pa_stream_write(target, buffer, frames * sizeof(float), nullptr, 0,
                  PA_SEEK_RELATIVE);
  pa_usec_t usec = 0;
  int negative = 0;
  if (pa_stream_get_latency(target, &usec, &negative) == 0 && !negative) {
    latency.store(static_cast<int64_t>(usec) * 1000);
  }
}

void Pause() {
  timespec pause = {0, 2 * 1000000};
  nanosleep(&pause, nullptr);
}

// Waits, outside the mainloop's lock, until `ready` or `failed` says so or
// the deadline passes.
template <typename Ready, typename Failed>
bool AwaitState(Ready ready, Failed failed, int64_t deadline) {
  while (MonotonicNanoseconds() < deadline) {
    pa_threaded_mainloop_lock(mainloop);
    bool done = ready(), bad = failed();
    pa_threaded_mainloop_unlock(mainloop);
    if (done) return true;
    if (bad) return false;
    Pause();
  }
  return false;
}

bool ContextReady() {
  return pa_context_get_state(context) == PA_CONTEXT_READY;
}
bool ContextFailed() {
  return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
}
bool StreamReady() { return pa_stream_get_state(stream) == PA_STREAM_READY; }
bool StreamFailed() { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); }

bool Connect(int64_t deadline) {
  mainloop = pa_threaded_mainloop_new();
  if (mainloop == nullptr) return false;
  context =
      pa_context_new(pa_threaded_mainloop_get_api(mainloop), "tonescript");
  if (context == nullptr ||
      pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) <
          0 ||
      pa_threaded_mainloop_start(mainloop) < 0) {
    return false;
  }
  return AwaitState(ContextReady, ContextFailed, deadline);
}

bool StartStream(int64_t deadline) {
  pa_sample_spec spec = {PA_SAMPLE_FLOAT32NE,
                         static_cast<uint32_t>(SoundEngine::SampleRate), 1};
  pa_buffer_attr attributes;
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = TargetBytes;
  // The stream plays from the first buffer written (one waiting for its
  // whole target length started only with the second request, 45 ms
  // later, and that request was the first in step with the rest).
  attributes.prebuf = RequestBytes;
  attributes.minreq = RequestBytes;
  attributes.fragsize = static_cast<uint32_t>(-1);
  pa_threaded_mainloop_lock(mainloop);
  stream = pa_stream_new(context, "tone", &spec, nullptr);
  bool started = false;
  if (stream != nullptr) {
    pa_stream_set_write_callback(stream, Write, nullptr);
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                PA_STREAM_INTERPOLATE_TIMING |
                                                PA_STREAM_AUTO_TIMING_UPDATE);
    started = pa_stream_connect_playback(stream, nullptr, &attributes, flags,
                                         nullptr, nullptr) == 0;
  }
  pa_threaded_mainloop_unlock(mainloop);
  return started && AwaitState(StreamReady, StreamFailed, deadline);
}

}  // namespace

bool OpenPulseOutput(SoundEngine* output, int64_t timeout) {
  int64_t deadline = MonotonicNanoseconds() + timeout;
  engine = output;
  // The server's clock is its card's, a few hundred ppm off at most; its
  // requests come as its main thread gets to them.
  engine->StartStream(Lead, true);
  if (Connect(deadline) && StartStream(deadline)) return true;
  ClosePulseOutput();
  return false;
}

bool PulseOutputWorks() {
  if (mainloop == nullptr) return false;
  pa_threaded_mainloop_lock(mainloop);
  bool works = !ContextFailed() && stream != nullptr && !StreamFailed();
  pa_threaded_mainloop_unlock(mainloop);
  return works;
}

int64_t PulseOutputLatency() { return latency.load(); }

void ClosePulseOutput() {
  if (engine != nullptr) engine->StopStream();
  if (mainloop != nullptr) pa_threaded_mainloop_stop(mainloop);
  if (stream != nullptr) {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
  if (context != nullptr) {
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
  }
  if (mainloop != nullptr) {
    pa_threaded_mainloop_free(mainloop);
    mainloop = nullptr;
  }
}

}  // namespace posix
