#include "platform/posix/audio/output_alsa.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/posix/audio/change_event.h"
#include "platform/posix/audio/thread_priority.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

// How the device is fed: its buffer, the period it is written in, and the
// lead a change is placed by (the feeding thread's wake-ups come late now
// and then on a busy machine, and so do the player's; the lead covers
// both).  A change sounds the lead and the buffer after its moment.
struct Feeding {
  snd_pcm_uframes_t Period;
  snd_pcm_uframes_t Buffer;
  int64_t Lead;
};
// Every period the device asks for wakes this thread, the plugin's and,
// through ALSA's route, the server's (the route makes the period the
// server's request size and its sink's latency): a period of 50 ms wakes
// them no more often than other players do.  What the buffer holds delays
// every change alike, and a stop is no later for it: the device plays up
// to the boundary and drops the rest (DropAtLateSilence).  The buffer is
// two periods, the least ALSA's route allows; an ordinary thread on a busy
// machine, which wakes later, keeps three.
constexpr snd_pcm_uframes_t Period = SoundEngine::SampleRate / 20;
constexpr Feeding Favoured = {Period, 2 * Period,
                              5 * NanosecondsPerMillisecond};
constexpr Feeding Ordinary = {Period, 3 * Period,
                              10 * NanosecondsPerMillisecond};
constexpr int64_t FrameNanoseconds =
    NanosecondsPerSecond / SoundEngine::SampleRate;
// How long the feeding thread waits for the device before it looks whether
// it is to stop.
constexpr int WaitMilliseconds = 50;
constexpr std::size_t MostFrames = 48000;
// A device without a clock of its own (ALSA's null device) takes whatever
// it is given at once: it is given no more than a buffer ahead of real
// time, with room for a card this much fast.
constexpr double FastestCard = 1.1;
// A device that hands the samples on to a server (ALSA's route into one)
// may take its first buffers at once, as its server fills its own, and
// then ask for nothing for as long: its pace moved.  Over its first half
// second a device asking later than its steady pace by more than this has
// moved, and the lines keep their lengths across the move.
constexpr int64_t SettlingTime = 500 * NanosecondsPerMillisecond;
constexpr int64_t LateAsk = 3 * NanosecondsPerMillisecond;
// How long an attempt waits for the device to open: a busy machine may
// keep the route into a server that long; the line said when nothing
// sounds does not wait for it, and an open that takes longer is taken up
// at the next attempt.
constexpr int64_t SlowestOpen = 1000 * NanosecondsPerMillisecond;

snd_pcm_t* pcm = nullptr;
Feeding feeding = Ordinary;
// The buffer and period the device granted.
snd_pcm_uframes_t size = Ordinary.Buffer;
snd_pcm_uframes_t period = Ordinary.Period;
// Where a stop falls on samples the device holds already, or NoDrop.
constexpr int64_t NoDrop = -1;
int64_t dropAt = NoDrop;
SoundEngine* engine = nullptr;
std::thread feeder;
std::atomic<bool> stopping{false};
std::atomic<bool> failed{false};
std::atomic<int64_t> latency{0};
int64_t firstWrite = 0;     // When the stream took its first buffer...
int64_t framesWritten = 0;  // ... and how much it has taken since.
int64_t streamFrames = 0;   // What the stream has taken in all.
int64_t paceFrom = 0;       // When a steady pace would have started.
float buffer[MostFrames];
// A device that takes no float samples (a card named without ALSA's plug
// layer) is given 16-bit ones.
bool shortSamples = false;
int16_t shorts[MostFrames];

// alsa-lib reads its configuration without end from a device such as
// /dev/zero, growing without bound.
bool AlsaConfigurationReadable() {
  const char* path = getenv("ALSA_CONFIG_PATH");
  if (path == nullptr) return true;
  struct stat status;
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

bool SetHardware() {
  snd_pcm_hw_params_t* hardware = nullptr;
  if (snd_pcm_hw_params_malloc(&hardware) < 0) return false;
  period = feeding.Period;
  size = feeding.Buffer;
  int direction = 0;
  bool any = snd_pcm_hw_params_any(pcm, hardware) >= 0;
  shortSamples = any && snd_pcm_hw_params_test_format(pcm, hardware,
                                                      SND_PCM_FORMAT_FLOAT) < 0;
  bool set =
      any &&
      snd_pcm_hw_params_set_access(pcm, hardware,
                                   SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
      snd_pcm_hw_params_set_format(
          pcm, hardware,
          shortSamples ? SND_PCM_FORMAT_S16 : SND_PCM_FORMAT_FLOAT) >= 0 &&
      snd_pcm_hw_params_set_channels(pcm, hardware, 1) >= 0 &&
      snd_pcm_hw_params_set_rate(pcm, hardware, SoundEngine::SampleRate, 0) >=
          0 &&
      snd_pcm_hw_params_set_period_size_near(pcm, hardware, &period,
                                             &direction) >= 0 &&
      snd_pcm_hw_params_set_buffer_size_near(pcm, hardware, &size) >= 0 &&
      snd_pcm_hw_params(pcm, hardware) >= 0;
  snd_pcm_hw_params_free(hardware);
  return set;
}

// The device starts once its buffer is full: the first buffer, and again
// after it ran dry.
bool SetSoftware() {
  snd_pcm_sw_params_t* software = nullptr;
  if (snd_pcm_sw_params_malloc(&software) < 0) return false;
  bool set = snd_pcm_get_params(pcm, &size, &period) >= 0 &&
             snd_pcm_sw_params_current(pcm, software) >= 0 &&
             snd_pcm_sw_params_set_start_threshold(pcm, software, size) >= 0 &&
             snd_pcm_sw_params_set_avail_min(pcm, software, period) >= 0 &&
             snd_pcm_sw_params(pcm, software) >= 0;
  snd_pcm_sw_params_free(software);
  return set;
}

bool Recover(long error) {
  if (error == -EAGAIN) return true;
  return snd_pcm_recover(pcm, static_cast<int>(error), 1) >= 0;
}

int Milliseconds(int64_t frames) {
  return static_cast<int>(
      (frames * FrameNanoseconds + NanosecondsPerMillisecond - 1) /
      NanosecondsPerMillisecond);
}

// Waits up to `milliseconds` for the engine's change signal and, with
// `device`, for the device to ask for samples; a stop seen meanwhile
// (SilenceFrom) wakes the wait.
int Wait(int milliseconds, bool device) {
  constexpr int MostDescriptors = 8;
  pollfd descriptors[MostDescriptors + 1];
  int count = 0;
  if (device) {
    count = snd_pcm_poll_descriptors(pcm, descriptors, MostDescriptors);
    if (count < 0) return count;
  }
  int change = TheChangeEvent().Descriptor();
  int all = count;
  if (change >= 0) descriptors[all++] = {change, POLLIN, 0};
  if (all == 0) {
    timespec pause = {milliseconds / 1000, milliseconds % 1000 * 1000000L};
    nanosleep(&pause, nullptr);
    return 0;
  }
  if (poll(descriptors, all, milliseconds) < 0) return 0;
  if (change >= 0 && descriptors[count].revents != 0) {
    engine->TakeChangeSignal();
  }
  unsigned short events = 0;
  if (count > 0) {
    snd_pcm_poll_descriptors_revents(pcm, descriptors, count, &events);
  }
  return 0;
}

// The device's room, by what it still has to play: a plugin that hands the
// samples on (ALSA's route into a sound server) makes room at once for a
// second buffer its server keeps, but the device plays no more than a
// buffer ahead and asks for samples as it plays them.  Sets `free` to
// what the device says it can take.
snd_pcm_sframes_t Room(snd_pcm_sframes_t* free) {
  *free = snd_pcm_avail_update(pcm);
  if (*free < 0) return *free;
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0) delay = 0;
  latency.store(delay * FrameNanoseconds);
  snd_pcm_sframes_t playing = static_cast<snd_pcm_sframes_t>(size) - delay;
  snd_pcm_sframes_t room = std::min(*free, playing);
  if (firstWrite != 0) {
    double due =
        (MonotonicNanoseconds() - firstWrite) * FastestCard / FrameNanoseconds;
    room = std::min(room,
                    static_cast<snd_pcm_sframes_t>(due + size - framesWritten));
  }
  return std::max<snd_pcm_sframes_t>(0, room);
}

// Before the device's `frames` more at `now`: a move of its pace in its
// first half second is told to the engine.
void FollowSettling(int64_t now, std::size_t frames) {
  if (now - firstWrite > SettlingTime) return;
  int64_t ahead =
      framesWritten + static_cast<int64_t>(frames) - static_cast<int64_t>(size);
  int64_t steady = paceFrom + ahead * FrameNanoseconds;
  if (now - steady <= LateAsk) return;
  engine->StreamMoved();
  paceFrom = now - ahead * FrameNanoseconds;
}

// A stop that falls on samples the device holds already: a device that
// hands them on (ALSA's route into a server) plays what it was given even
// when told to rewind, but drops it all when told to drop.  The device
// plays up to the stop's sample, and what it holds beyond is then
// dropped: the last line sounds whole, and of the next only what the
// device's sink had taken already.  Gives how many frames the device has
// still to play before the drop (0 once done, or with nothing to drop).
int64_t DropAtLateSilence() {
  int64_t late = engine->LateSilence();
  if (late != NoDrop) dropAt = late;
  if (dropAt == NoDrop) return 0;
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0) delay = 0;
  int64_t still = dropAt - (streamFrames - delay);
  if (still > 0) return still;
  dropAt = NoDrop;
  snd_pcm_drop(pcm);
  // The device starts afresh, once its buffer is full: silence, or the
  // script's pitch where the player goes on.
  firstWrite = 0;
  framesWritten = 0;
  latency.store(0);
  engine->StreamMoved();
  return snd_pcm_prepare(pcm) >= 0 ? 0 : -1;
}

// One round: waits for room for a period, then fills what there is.
bool FeedOnce() {
  int64_t beforeDrop = DropAtLateSilence();
  if (beforeDrop < 0) return false;
  int longest = beforeDrop > 0
                    ? std::min(WaitMilliseconds, Milliseconds(beforeDrop))
                    : WaitMilliseconds;
  snd_pcm_sframes_t free = 0;
  snd_pcm_sframes_t room = Room(&free);
  if (room < 0) return Recover(room);
  if (room < static_cast<snd_pcm_sframes_t>(period)) {
    // The device may say it has room where what it still has to play
    // leaves none: its descriptors are then ready at once.
    bool ready = free >= static_cast<snd_pcm_sframes_t>(period);
    int milliseconds =
        ready ? std::min(
                    longest,
                    Milliseconds(static_cast<snd_pcm_sframes_t>(period) - room))
              : longest;
    int waited = Wait(milliseconds, !ready);
    return waited >= 0 || Recover(waited);
  }
  std::size_t frames = std::min<std::size_t>(room, MostFrames);
  int64_t now = MonotonicNanoseconds();
  if (firstWrite == 0) firstWrite = paceFrom = now;
  FollowSettling(now, frames);
  framesWritten += frames;
  streamFrames += frames;
  engine->Render(now, buffer, frames);
  const void* samples = buffer;
  std::size_t width = sizeof(float);
  if (shortSamples) {
    // The synth keeps its samples within ±1.
    for (std::size_t index = 0; index < frames; ++index) {
      shorts[index] = static_cast<int16_t>(std::lround(buffer[index] * 32767));
    }
    samples = shorts;
    width = sizeof(int16_t);
  }
  std::size_t done = 0;
  while (done < frames && !stopping.load()) {
    snd_pcm_sframes_t written = snd_pcm_writei(
        pcm, static_cast<const char*>(samples) + done * width, frames - done);
    if (written < 0 && !Recover(written)) return false;
    if (written > 0) done += written;
    if (done < frames && Wait(WaitMilliseconds, true) < 0) break;
  }
  return true;
}

// The first write waits for the script's first line (AwaitScript), and
// for the player to run through what lies before the device's sound.
void AwaitScript() {
  int descriptor = TheChangeEvent().Descriptor();
  while (engine->FirstWriteHeld() && !stopping.load()) {
    if (descriptor < 0) {
      Wait(1, false);
      continue;
    }
    pollfd change = {descriptor, POLLIN, 0};
    poll(&change, 1, WaitMilliseconds);
    engine->TakeChangeSignal();
  }
}

void Feed() {
  FavourAudioThread();
  AwaitScript();
  while (!stopping.load()) {
    if (FeedOnce()) continue;
    failed.store(true);
    return;
  }
}

// The device's open runs on a thread of its own: ALSA's route into a
// server that takes the connection and never answers (frozen, stopped)
// waits for it without end.  An open that has not ended within the
// attempt's time is left to end by itself, and the attempt fails; the next
// attempt takes the device it opened, if it has ended by then, without
// waiting again.
struct DeviceOpening {
  std::mutex lock;
  std::condition_variable ended;
  bool running = false;
  bool done = false;
  snd_pcm_t* device = nullptr;
};
DeviceOpening opening;

void OpenInTheBackground() {
  snd_pcm_t* device = nullptr;
  if (snd_pcm_open(&device, "default", SND_PCM_STREAM_PLAYBACK,
                   SND_PCM_NONBLOCK) < 0) {
    device = nullptr;
  }
  std::lock_guard<std::mutex> guard(opening.lock);
  opening.device = device;
  opening.done = true;
  opening.running = false;
  opening.ended.notify_all();
}

bool OpenDevice(int64_t timeout) {
  snd_lib_error_set_handler(DiscardAlsaMessage);
  std::unique_lock<std::mutex> guard(opening.lock);
  if (opening.running) timeout = 0;
  if (!opening.running && !opening.done) {
    opening.running = true;
    std::thread(OpenInTheBackground).detach();
  }
  opening.ended.wait_for(guard, std::chrono::nanoseconds(timeout),
                         [] { return opening.done; });
  if (!opening.done) return false;
  opening.done = false;
  pcm = opening.device;
  opening.device = nullptr;
  guard.unlock();
  if (pcm == nullptr) return false;
  return SetHardware() && SetSoftware() && snd_pcm_prepare(pcm) >= 0;
}

}  // namespace

bool OpenAlsaOutput(SoundEngine* output, int64_t timeout) {
  if (!AlsaConfigurationReadable()) return false;
  feeding = AudioThreadsFavoured() ? Favoured : Ordinary;
  latency.store(static_cast<int64_t>(feeding.Buffer) * FrameNanoseconds);
  firstWrite = 0;
  framesWritten = 0;
  streamFrames = 0;
  dropAt = NoDrop;
  stopping.store(false);
  failed.store(false);
  // The engine is the output's only once the device has opened: another
  // output may feed it while an open waits.
  if (!OpenDevice(std::max(timeout, SlowestOpen))) {
    CloseAlsaOutput();
    return false;
  }
  engine = output;
  // A card keeps within a few hundred ppm of its rate, and its callbacks
  // come through a server as often as not.
  engine->StartStream(feeding.Lead, 0, true);
  // The first write fills the buffer: its first sample is asked for that
  // long before the moment it is written.
  engine->AwaitScript(-static_cast<int64_t>(size) * FrameNanoseconds);
  feeder = std::thread(Feed);
  return true;
}

bool AlsaOutputWorks() { return pcm != nullptr && !failed.load(); }

int64_t AlsaOutputLatency() { return latency.load(); }

// A change sounds the stream's lead, as its start and the device's moves
// left it, and the device's delay after its moment.  (Through ALSA's route
// into a server the delay takes in the server's sink, which renders that
// much before the sound is heard: a recording of the sink has the look come
// up to about 9 ms after the boundary it recorded.)
int64_t AlsaOutputLag() {
  if (engine == nullptr) return 0;
  return engine->SoundLead() - engine->PlayerLateness() + latency.load();
}

void CloseAlsaOutput() {
  if (engine != nullptr) engine->StopStream();
  stopping.store(true);
  if (feeder.joinable()) feeder.join();
  if (pcm != nullptr) snd_pcm_close(pcm);
  pcm = nullptr;
  engine = nullptr;
}

}  // namespace posix
