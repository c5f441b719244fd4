// The device is opened as float32 mono at 48 kHz with no allowed changes, so
// SDL converts to whatever the hardware takes.  The disk driver
// (SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=name) therefore writes raw float32
// mono samples at 48,000 Hz in the machine's byte order, without a header.
#include "platform/posix/audio/output_sdl.h"

#include <SDL2/SDL.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/posix/audio/thread_priority.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

// 1920 frames are exactly 40 ms, which the disk driver's whole-millisecond
// pacing keeps to.  SDL asks a sound server to buffer about one callback
// buffer ahead, so the buffer is what rides out a busy machine.
constexpr Uint16 BufferFrames = 1920;
constexpr int64_t BufferNanoseconds =
    int64_t{BufferFrames} * NanosecondsPerSecond / SoundEngine::SampleRate;
// A device may ask for two buffers in a row, and its thread may wake late
// on a busy machine: two buffers of lead cover both.
constexpr int64_t Lead = 2 * BufferNanoseconds;

SDL_AudioDeviceID device = 0;

void DiscardLogMessage(void*, int, SDL_LogPriority, const char*) {}

void RenderCallback(void* userdata, Uint8* stream, int length) {
  FavourAudioThread();
  static_cast<SoundEngine*>(userdata)->Render(
      MonotonicNanoseconds(), reinterpret_cast<float*>(stream),
      static_cast<std::size_t>(length) / sizeof(float));
}

// alsa-lib reads its configuration without end from a device such as
// /dev/zero, growing without bound.
bool AlsaConfigurationReadable() {
  const char* path = getenv("ALSA_CONFIG_PATH");
  if (path == nullptr) return true;
  struct stat status;
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool ServerDriver(const char* name) {
  return std::strcmp(name, "pulseaudio") == 0 ||
         std::strcmp(name, "pipewire") == 0;
}

bool InitDriver(bool skipServers) {
  const char* named = getenv("SDL_AUDIODRIVER");
  if (named != nullptr && *named != '\0') {
    if (std::strcmp(named, "alsa") == 0 && !AlsaConfigurationReadable()) {
      return false;
    }
    return SDL_AudioInit(nullptr) == 0;
  }
  for (int index = 0; index < SDL_GetNumAudioDrivers(); ++index) {
    const char* name = SDL_GetAudioDriver(index);
    if (skipServers && ServerDriver(name)) continue;
    if (std::strcmp(name, "alsa") == 0 && !AlsaConfigurationReadable()) {
      continue;
    }
    if (std::strcmp(name, "disk") == 0 || std::strcmp(name, "dummy") == 0) {
      continue;
    }
    if (SDL_AudioInit(name) == 0) return true;
  }
  return false;
}

SDL_AudioDeviceID OpenDevice(SoundEngine* engine) {
  SDL_AudioSpec wanted;
  std::memset(&wanted, 0, sizeof wanted);
  wanted.freq = SoundEngine::SampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = BufferFrames;
  wanted.callback = RenderCallback;
  wanted.userdata = engine;
  SDL_AudioSpec obtained;
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

}  // namespace

bool OpenSdlOutput(SoundEngine* engine, bool skipServers) {
  // SIGINT and SIGTERM are the player's, and SDL's messages must not reach
  // any output.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_LogSetOutputFunction(DiscardLogMessage, nullptr);
  if (!InitDriver(skipServers)) return false;
  engine->StartStream(Lead);
  device = OpenDevice(engine);
  if (device == 0) {
    engine->StopStream();
    SDL_AudioQuit();
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

bool SdlOutputWorks() {
  return device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING;
}

int64_t SdlOutputLatency() { return 2 * BufferNanoseconds; }

void CloseSdlOutput() {
  if (device == 0) return;
  SDL_CloseAudioDevice(device);
  device = 0;
  SDL_AudioQuit();
}

}  // namespace posix
