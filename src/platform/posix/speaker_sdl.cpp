// The speaker on an SDL2 audio device.  (speaker_choice.cpp decides
// between it and the PC speaker.)
//
// The audio callback owns the synth and renders the square wave; the player's
// thread only pushes timed tone changes onto a lock-free ring.  Without a
// device the changes go nowhere and the player keeps its timing silently.
//
// The device is opened as float32 mono at 48 kHz with no allowed changes, so
// SDL converts to whatever the hardware takes.  The disk driver
// (SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=name) therefore writes raw float32
// mono samples at 48,000 Hz in the machine's byte order, without a header.
#include <SDL2/SDL.h>

#include <cstring>
#include <memory>

#include "platform/posix/clock.h"
#include "platform/posix/event_placer.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/speaker_events.h"
#include "platform/posix/speaker_render.h"
#include "platform/posix/speaker_sdl.h"
#include "synth/square_synth.h"

namespace {

constexpr int SampleRate = 48000;
// 1920 frames are exactly 40 ms, which the disk driver's whole-millisecond
// pacing keeps to.  SDL asks a sound server to buffer about one callback
// buffer ahead, so the buffer is what rides out a busy machine: on a
// PulseAudio sink 5 ms buffers ran dry in two runs of ten on an idle machine
// (gaps of 1 to 10 ms in a tone that must have none) and cost the server's
// client thread 4 % of a core; 40 ms ones never ran dry, also with every
// core kept busy, and cost about 1 %.  When a change is heard does not
// depend on this: each change is placed at its own sample.
constexpr Uint16 BufferFrames = 1920;
// The callback learns of a change up to one buffer after it was made, a
// device may ask for two buffers in a row, and the player's thread may wake
// late on a busy machine; three buffers (120 ms) cover all of it.
constexpr int64_t LeadFrames = 3 * BufferFrames;
// Beyond half a second ahead the device has stalled or the machine slept.
constexpr int64_t MaxLeadFrames = SampleRate / 2;
// At 1 ms per line and half a second ahead, 500 changes wait at most.
constexpr std::size_t RingCapacity = 1024;

struct AudioOutput {
  explicit AudioOutput(double sampleRate)
      : synth(sampleRate), placer(sampleRate, LeadFrames, MaxLeadFrames) {}

  posix::SpeakerEventRing<RingCapacity> events;
  synth::SquareSynth synth;
  posix::EventPlacer placer;
};

SDL_AudioDeviceID device = 0;
std::unique_ptr<AudioOutput> output;

void DiscardLogMessage(void*, int, SDL_LogPriority, const char*) {}

void RenderCallback(void* userdata, Uint8* stream, int length) {
  auto* audio = static_cast<AudioOutput*>(userdata);
  posix::RenderSpeakerBuffer(audio->events, audio->placer, audio->synth,
                             posix::MonotonicNanoseconds(),
                             reinterpret_cast<float*>(stream),
                             static_cast<std::size_t>(length) / sizeof(float));
}

SDL_AudioDeviceID OpenDevice(AudioOutput* audio) {
  SDL_AudioSpec wanted;
  std::memset(&wanted, 0, sizeof wanted);
  wanted.freq = SampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = BufferFrames;
  wanted.callback = RenderCallback;
  wanted.userdata = audio;
  SDL_AudioSpec obtained;
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

}  // namespace

namespace posix {

bool OpenSdlSpeaker() {
  // SIGINT and SIGTERM are the player's, and SDL's messages must not reach
  // any output.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_LogSetOutputFunction(DiscardLogMessage, nullptr);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  output = std::make_unique<AudioOutput>(SampleRate);
  device = OpenDevice(output.get());
  if (device == 0) {
    output.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SetSdlSpeaker(uint16_t divisor) {
  if (device == 0) return;
  output->events.Push({CurrentChainStart(), divisor});
}

void CloseSdlSpeaker() {
  if (device == 0) return;
  // Closing joins the audio thread and takes a buffer period or two; only the
  // disk driver needs it, to flush the last samples into its file.
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver != nullptr && std::strcmp(driver, "disk") == 0) {
    SDL_CloseAudioDevice(device);
  }
}

}  // namespace posix
