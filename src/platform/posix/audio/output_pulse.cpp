#include "platform/posix/audio/output_pulse.h"

#include <pulse/pulseaudio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <atomic>

#include "platform/posix/audio/change_event.h"
#include "platform/posix/audio/thread_priority.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

constexpr uint32_t BytesPerMs = SoundEngine::SampleRate / 1000 * sizeof(float);
constexpr int64_t Ms = NanosecondsPerMillisecond;

// What the stream asks of the server, and where that leaves the sound.
// The server keeps `targetMs` queued for the stream and asks for
// `requestMs` at a time: few wake-ups for the player, and a queue no busy
// machine runs dry.  The server asks its sink for the queue less two
// requests ahead of the sound (`SinkAheadMs`), and nothing written beyond
// that has been taken: a change rewrites the queue from its sample on
// (the write's seek), so it sounds a lead after it was made however deep
// the queue.  A rewrite stays `taken` beyond the sound at the least.
struct StreamShape {
  uint32_t targetMs;
  uint32_t requestMs;
  int64_t taken;
  // Room beyond the cycle the graph takes ahead of the sound, where the
  // server takes a sink's samples a cycle at a time.
  int64_t cycleRoom;
  // What the server still takes after the last edge sounds by the
  // stream's figures, and drops when the stream closes.
  int64_t tail;
  constexpr int64_t SinkAheadMs() const {
    return static_cast<int64_t>(targetMs) - 2 * requestMs;
  }
  constexpr int64_t SinkAhead() const { return SinkAheadMs() * Ms; }
  // A change falls this far after its moment in the sound (and the
  // player's own lateness, sound_engine.h): beyond what the sink has
  // taken, with room for this thread's wake-up, which then does not
  // shorten its line.  A stop request costs at most the lead beyond a
  // PC's boundary.
  constexpr int64_t Lead() const { return SinkAhead() + 11 * Ms + cycleRoom; }
};

// PulseAudio renders its sink 16 ms ahead of the sound, and what it has
// rendered stays: a rewrite starts beyond that.
constexpr StreamShape OnPulseAudio = {220, 102, 16 * Ms, 0, 0};
// PipeWire's pulse service runs its whole graph in cycles of the latency
// asked, rounded down to a power of two samples: 22 ms gives 1,024 (21.3
// ms), half the cycles and wake-ups of the servers of 16 ms's 512, fewer
// than `sox`'s stream costs them.  The lead covers the cycle the graph
// takes ahead of the sound with 8 ms to spare: the service answers a cycle
// at a time, and with less the lines after a move to another sink came up
// to 5 ms off on a busy machine.  Where another client asks for shorter
// cycles (a recording, a call) the graph runs those.  A rewrite stays as far
// beyond the sound as on PulseAudio, beyond the cycle taken.  The service
// takes the queue into the graph a cycle at a time, a few milliseconds
// later than the latency it says, and drops what the graph has not played
// when the stream goes: in the stream's own cycles a stop cut the last
// line up to 33 ms short.  The stream stays two of its cycles longer (the
// one the graph plays and the one the service has read ahead for it), and
// the room.
constexpr StreamShape OnPipeWire = {226, 102, 16 * Ms, 8 * Ms, 51 * Ms};

constexpr uint32_t MostTargetMs = 226;
// The stream plays from the first buffer written.
constexpr uint32_t StartBytes = 10 * BytesPerMs;
// A rewrite starts at least Reach beyond what the sink has taken: the
// server's main thread takes it up a few milliseconds later on a busy
// machine, and what its sink renders meanwhile keeps the old samples (a
// phase jump where the rewrite is cut).
constexpr int64_t Reach = 10 * Ms;
constexpr std::size_t MostFrames = 48000;

constexpr bool Fits(const StreamShape& shape) {
  return shape.targetMs <= MostTargetMs && shape.SinkAheadMs() > 0 &&
         shape.SinkAheadMs() * SoundEngine::SampleRate / 1000 <
             static_cast<int64_t>(SoundEngine::LongestRewrite) &&
         shape.taken <= shape.SinkAhead();
}
static_assert(MostTargetMs * SoundEngine::SampleRate / 1000 <= MostFrames,
              "a request fits the buffer");
static_assert(Fits(OnPulseAudio) && Fits(OnPipeWire),
              "the sink renders ahead by the rest, within a rewrite's reach");

// The shape for the server connected to.
const StreamShape* shape = &OnPulseAudio;
bool serverNamed = false;

pa_threaded_mainloop* mainloop = nullptr;
pa_context* context = nullptr;
pa_stream* stream = nullptr;
SoundEngine* engine = nullptr;
std::atomic<int64_t> latency{OnPulseAudio.targetMs * Ms};
// How far ahead of the sound the sink had rendered, as it last said.
std::atomic<int64_t> sinkLatency{OnPulseAudio.SinkAhead()};
float buffer[MostFrames];
// Wakes the mainloop when the player has made a change.
pa_io_event* changeEvent = nullptr;

// How far ahead of the sound the sink has taken samples, as the server
// last said.
int64_t RenderedAhead(pa_stream* target) {
  const pa_timing_info* timing = pa_stream_get_timing_info(target);
  if (timing == nullptr) return shape->taken;
  int64_t said = static_cast<int64_t>(timing->sink_usec) * 1000;
  sinkLatency.store(std::min(said, shape->SinkAhead()));
  return std::max(shape->taken, said);
}

// Replaces what the changes made since the last write fall on.
void WriteRewrite(pa_stream* target, int64_t now) {
  std::size_t frames =
      engine->Rewrite(now, buffer, MostFrames, RenderedAhead(target));
  if (frames == 0) return;
  int64_t bytes = static_cast<int64_t>(frames * sizeof(float));
  pa_stream_write(target, buffer, static_cast<size_t>(bytes), nullptr, -bytes,
                  PA_SEEK_RELATIVE);
}

void Write(pa_stream* target, size_t bytes, void*) {
  FavourAudioThread();
  // The first write waits for the script's first line (AwaitScript); the
  // server's request stands meanwhile.
  if (bytes == 0 || engine->FirstWriteHeld()) return;
  int64_t now = MonotonicNanoseconds();
  engine->TakeChangeSignal();
  // How long the next sample written takes to sound: where the sound is.
  pa_usec_t usec = 0;
  int negative = 0;
  // Never less than the sink's own: before the stream plays the server
  // says 0, or nothing (PipeWire's service always 0, and its first cycle
  // comes later).
  int64_t delay = RenderedAhead(target);
  if (pa_stream_get_latency(target, &usec, &negative) == 0 && !negative) {
    delay = std::max(delay, static_cast<int64_t>(usec) * 1000);
  }
  latency.store(delay);
  engine->FollowSound(now, delay);
  WriteRewrite(target, now);
  size_t frames = std::min(bytes / sizeof(float), MostFrames);
  engine->Render(now, buffer, frames);
  pa_stream_write(target, buffer, frames * sizeof(float), nullptr, 0,
                  PA_SEEK_RELATIVE);
}

// The new sink works closer to its card, or further ahead, than the old
// one: its requests come that much later or earlier from now on.
void Moved(pa_stream*, void*) { engine->StreamMoved(); }

// A healthy server answers within a millisecond or two, and the first line
// waits for it: each of the two waits (the context, the stream) costs half
// a short pause on average.  A server that has not answered by then may be
// frozen: the thread looks less often, and the wait costs next to nothing
// for as long as it lasts.
constexpr int64_t ShortPause = 50 * 1000;
constexpr int64_t LongPause = NanosecondsPerMillisecond;
constexpr int64_t ShortPausesFor = 20 * NanosecondsPerMillisecond;

void Pause(int64_t nanoseconds) {
  timespec pause = {0, static_cast<long>(nanoseconds)};
  nanosleep(&pause, nullptr);
}

// Waits, outside the mainloop's lock, until `ready` or `failed` says so or
// the deadline passes.
template <typename Ready, typename Failed>
bool AwaitState(Ready ready, Failed failed, int64_t deadline) {
  int64_t began = MonotonicNanoseconds();
  for (int64_t now = began; now < deadline; now = MonotonicNanoseconds()) {
    pa_threaded_mainloop_lock(mainloop);
    bool done = ready(), bad = failed();
    pa_threaded_mainloop_unlock(mainloop);
    if (done) return true;
    if (bad) return false;
    Pause(now - began < ShortPausesFor ? ShortPause : LongPause);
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

// Mainloop: the player made a change; it is written into the queue now.
void ChangeMade(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t,
                void*) {
  engine->TakeChangeSignal();
  if (stream == nullptr || !StreamReady()) return;
  // The first write, once the script's first line no longer holds it
  // (the server's request came meanwhile; when not, it comes later).
  if (engine->Callbacks() == 0) {
    size_t writable = pa_stream_writable_size(stream);
    if (writable != static_cast<size_t>(-1)) Write(stream, writable, nullptr);
    return;
  }
  WriteRewrite(stream, MonotonicNanoseconds());
}

bool WatchChanges() {
  int descriptor = TheChangeEvent().Descriptor();
  if (descriptor < 0) return true;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
  changeEvent =
      api->io_new(api, descriptor, PA_IO_EVENT_INPUT, ChangeMade, nullptr);
  return changeEvent != nullptr;
}

// PipeWire's pulse service names itself "PulseAudio (on PipeWire x.y.z)".
void ServerNamed(pa_context*, const pa_server_info* info, void*) {
  bool pipeWire = info != nullptr && info->server_name != nullptr &&
                  strstr(info->server_name, "PipeWire") != nullptr;
  shape = pipeWire ? &OnPipeWire : &OnPulseAudio;
  serverNamed = true;
}

// Which server answers, for the shape of the stream asked of it.
bool AskServerName(int64_t deadline) {
  pa_threaded_mainloop_lock(mainloop);
  shape = &OnPulseAudio;
  serverNamed = false;
  pa_operation* asked =
      pa_context_get_server_info(context, ServerNamed, nullptr);
  pa_threaded_mainloop_unlock(mainloop);
  if (asked == nullptr) return false;
  bool named = AwaitState([] { return serverNamed; }, ContextFailed, deadline);
  pa_threaded_mainloop_lock(mainloop);
  pa_operation_cancel(asked);
  pa_operation_unref(asked);
  pa_threaded_mainloop_unlock(mainloop);
  return named;
}

bool Connect(int64_t deadline) {
  mainloop = pa_threaded_mainloop_new();
  if (mainloop == nullptr) return false;
  context =
      pa_context_new(pa_threaded_mainloop_get_api(mainloop), "tonescript");
  if (context == nullptr || !WatchChanges() ||
      pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) <
          0 ||
      pa_threaded_mainloop_start(mainloop) < 0) {
    return false;
  }
  return AwaitState(ContextReady, ContextFailed, deadline) &&
         AskServerName(deadline);
}

bool StartStream(int64_t deadline) {
  pa_sample_spec spec = {PA_SAMPLE_FLOAT32NE,
                         static_cast<uint32_t>(SoundEngine::SampleRate), 1};
  pa_buffer_attr attributes;
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = shape->targetMs * BytesPerMs;
  attributes.prebuf = StartBytes;
  attributes.minreq = shape->requestMs * BytesPerMs;
  attributes.fragsize = static_cast<uint32_t>(-1);
  pa_threaded_mainloop_lock(mainloop);
  stream = pa_stream_new(context, "tone", &spec, nullptr);
  bool started = false;
  if (stream != nullptr) {
    pa_stream_set_write_callback(stream, Write, nullptr);
    pa_stream_set_moved_callback(stream, Moved, nullptr);
    // No ADJUST_LATENCY: the sink then renders ahead only what the queue
    // leaves beyond two requests.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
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
  // requests come as its main thread gets to them.  The samples it asks
  // for sound a queue later.
  // The stream starts once the server answers: the player's thread builds
  // the synth meanwhile.
  if (Connect(deadline)) {
    engine->StartStream(shape->Lead(), shape->targetMs * Ms, true, Reach);
    // The first write's first sample sounds as far ahead as the sink
    // takes it (PipeWire's graph takes it in its next cycle, not its
    // latency later).
    engine->AwaitScript(shape->taken);
    if (StartStream(deadline)) return true;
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

int64_t PulseOutputTail() { return shape->tail; }

// A change sounds the stream's lead after its moment (the first buffers
// move it by where the sound really began), and the sink takes it its own
// latency ahead of that: from then on it is heard (what the sink's monitor
// records), and a stop request can no longer fall before it.  The sink
// renders in blocks and says its latency at some point of one: it takes
// the sound up to 3 ms earlier than that says, and the look comes in the
// middle, so that a request this close to a boundary may count for either
// side of it (a line more, or the next line cut short), as closely as the
// server tells.
constexpr int64_t BlockMiddle = 1500 * 1000;
// A server that never says its sink's latency (PipeWire's pulse service
// says 0) takes the sound a few ms later than its latency figure says:
// there a request up to 5 ms before a boundary came after the look, and a
// look 6 ms later cut the next line for one that came 1 ms after it.  The
// look comes between the two, as closely as such a server lets it.
constexpr int64_t UnsaidSinkMargin = 5 * NanosecondsPerMillisecond;

int64_t PulseOutputLag() {
  if (engine == nullptr) return 0;
  int64_t sink = sinkLatency.load();
  int64_t shift = sink == 0 ? UnsaidSinkMargin : -BlockMiddle;
  int64_t lag = engine->SoundLead() - engine->PlayerLateness() - sink + shift;
  return std::max<int64_t>(lag, 0);
}

void ClosePulseOutput() {
  if (engine != nullptr) engine->StopStream();
  if (mainloop != nullptr) pa_threaded_mainloop_stop(mainloop);
  if (stream != nullptr) {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
  if (changeEvent != nullptr) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
    api->io_free(changeEvent);
    changeEvent = nullptr;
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
