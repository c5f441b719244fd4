#include "platform/posix/audio/output_pulse.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <time.h>

#include <algorithm>
#include <atomic>

#include "platform/posix/audio/thread_priority.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

constexpr uint32_t BytesPerMs = SoundEngine::SampleRate / 1000 * sizeof(float);
// The server keeps 140 ms queued for the stream and asks for 40 ms at a
// time: few wake-ups for the player and the server (10 ms at a time cost
// them four times as much), and a queue no busy machine runs dry.  The
// player starts its script that far (and the lead) in the past
// (sound_engine.h), so the first line is heard at once anyway; the head
// start stays well within the wait chain's restart lateness (200 ms).
constexpr uint32_t TargetMs = 140;
constexpr uint32_t TargetBytes = TargetMs * BytesPerMs;
constexpr uint32_t RequestBytes = 40 * BytesPerMs;
// The stream plays from the first buffer written.
constexpr uint32_t StartBytes = 10 * BytesPerMs;
// The server's requests, and the player's own wake-ups, come late now and
// then on a busy machine (5 ms of lead left changes up to 3 ms late with
// every core busy, 15 ms none; a player's thread without the right to be
// favoured woke up to 25 ms late); the lead covers that.
constexpr int64_t Lead = 25 * NanosecondsPerMillisecond;
constexpr int64_t HeadStart = TargetMs * NanosecondsPerMillisecond + Lead;
constexpr std::size_t MostFrames = 48000;

pa_threaded_mainloop* mainloop = nullptr;
pa_context* context = nullptr;
pa_stream* stream = nullptr;
SoundEngine* engine = nullptr;
std::atomic<int64_t> latency{TargetMs * NanosecondsPerMillisecond};
float buffer[MostFrames];
// Wakes the mainloop from the player's thread when a holding stream may
// take its first buffer.  Made once and kept: the player's thread may kick
// at any moment.
std::atomic<int> kick{-1};
pa_io_event* kickEvent = nullptr;

void Write(pa_stream* target, size_t bytes, void*) {
  FavourAudioThread();
  if (engine->Holding()) return;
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

// The new sink works closer to its card, or further ahead, than the old
// one: its requests come that much later or earlier from now on.
void Moved(pa_stream*, void*) { engine->StreamMoved(); }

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

// Mainloop: the player released the holding stream; what the server asked
// for meanwhile is written now.
void Kicked(pa_mainloop_api*, pa_io_event*, int descriptor, pa_io_event_flags_t,
            void*) {
  eventfd_t count;
  eventfd_read(descriptor, &count);
  if (stream == nullptr || !StreamReady()) return;
  // No more than the head start covers: the player has made the changes of
  // that much and no further (a server that granted a longer queue gets the
  // rest at its next request).
  size_t bytes = pa_stream_writable_size(stream);
  if (bytes != static_cast<size_t>(-1) && bytes > 0) {
    Write(stream, std::min<size_t>(bytes, TargetBytes), nullptr);
  }
}

bool CanKick() {
  if (kick.load() < 0) kick.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  return kick.load() >= 0;
}

bool WatchKicks() {
  if (kick.load() < 0) return true;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
  kickEvent = api->io_new(api, kick.load(), PA_IO_EVENT_INPUT, Kicked, nullptr);
  return kickEvent != nullptr;
}

bool Connect(int64_t deadline) {
  mainloop = pa_threaded_mainloop_new();
  if (mainloop == nullptr) return false;
  context =
      pa_context_new(pa_threaded_mainloop_get_api(mainloop), "tonescript");
  if (context == nullptr || !WatchKicks() ||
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
  attributes.prebuf = StartBytes;
  attributes.minreq = RequestBytes;
  attributes.fragsize = static_cast<uint32_t>(-1);
  pa_threaded_mainloop_lock(mainloop);
  stream = pa_stream_new(context, "tone", &spec, nullptr);
  bool started = false;
  if (stream != nullptr) {
    pa_stream_set_write_callback(stream, Write, nullptr);
    pa_stream_set_moved_callback(stream, Moved, nullptr);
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
  engine->StartStream(Lead, true, CanKick() ? HeadStart : 0);
  if (Connect(deadline) && StartStream(deadline)) {
    engine->OfferHeadStart();
    // The hold may have been given up meanwhile: the server's first request
    // is then written now.
    if (!engine->Holding()) KickPulseOutput();
    return true;
  }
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

void KickPulseOutput() {
  int descriptor = kick.load();
  if (descriptor >= 0) eventfd_write(descriptor, 1);
}

void ClosePulseOutput() {
  if (engine != nullptr) engine->StopStream();
  if (mainloop != nullptr) pa_threaded_mainloop_stop(mainloop);
  if (stream != nullptr) {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
  if (kickEvent != nullptr) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
    api->io_free(kickEvent);
    kickEvent = nullptr;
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
