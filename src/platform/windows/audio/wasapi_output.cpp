#include "platform/windows/audio/wasapi_output.h"

#include <windows.h>
// The COM interfaces of the audio system, after windows.h.
#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "live/change_signal.h"
#include "live/time_units.h"
#include "platform/windows/audio/queue_depth.h"

namespace windows {

namespace {

using live::SoundEngine;

constexpr int64_t FrameNanoseconds =
    live::NanosecondsPerSecond / SoundEngine::SampleRate;
// The buffer asked of the device, in 100 ns: 20 ms, filled a period (the
// device's own, 10 ms in shared mode) at a time.
constexpr REFERENCE_TIME BufferDuration = 200000;
// The lead a change is placed by: the feeding thread's and the player's
// wake-ups come late now and then; the lead covers both.  A change sounds
// the lead and the device's queue after its moment.
constexpr int64_t Lead = 5 * live::NanosecondsPerMillisecond;
// How long the feeding thread waits for the device before it looks whether
// it is to stop.
constexpr DWORD WaitMilliseconds = 50;
constexpr UINT32 MostFrames = 48000;
// What the audio system holds beyond the queue the device reports: under
// Wine, the share of the sound server's queue Wine does not count (a
// recording heard each line start 1 to 4 ms after the queue said on an idle
// machine, up to 7 on a busy one).  A stop request is judged against it
// (late_stop.h): one that comes before the sound reaches a line's start
// silences that line, one just after counts for the next boundary.  Under
// load the sound's moment wanders by some 9 ms: with 3 ms the judgement
// fell 3 ms before to 6 ms after the boundary heard; with 1 or 2 ms a
// request 6 ms before it now and then cost the whole line.
constexpr int64_t BeyondQueue = 3 * live::NanosecondsPerMillisecond;

// The default device changed, or one was added or removed: the output's
// thread opens the default afresh.
class DeviceWatch : public IMMNotificationClient {
 public:
  std::atomic<bool> defaultChanged{false};
  HANDLE changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);

  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
      *object = static_cast<IMMNotificationClient*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                   LPCWSTR) override {
    if (flow == eRender && role == eConsole) {
      defaultChanged.store(true);
      SetEvent(changed);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR,
                                                   const PROPERTYKEY) override {
    return S_OK;
  }
};

// Wakes the feeding thread when the first write that awaited the script may
// go ahead.
class EventSignal : public live::ChangeSignal {
 public:
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  void Raise() override { SetEvent(event); }
  void Take() override {}
};

template <typename Interface>
void Release(Interface** object) {
  if (*object != nullptr) (*object)->Release();
  *object = nullptr;
}

IMMDeviceEnumerator* enumerator = nullptr;
DeviceWatch watch;
IAudioClient* client = nullptr;
IAudioRenderClient* renderer = nullptr;
HANDLE ready = nullptr;  // The device's period event.
SoundEngine* engine = nullptr;
std::thread feeder;
std::atomic<bool> stopping{false};
std::atomic<bool> failed{false};
// A stream runs: read by the player's thread, which never touches COM.
std::atomic<bool> streamOpen{false};
// The queue's usual depth (queue_depth.h), and as the
// feeding thread keeps it.
QueueDepth depth;
std::atomic<int64_t> latency{0};
UINT32 bufferFrames = 0;
// The stream's format: the engine's float samples, mono, or the device's
// own mix (its channels, float or 16-bit) where it takes no other.
WORD channels = 1;
bool shortSamples = false;
float buffer[MostFrames];

void DescribeMono(WAVEFORMATEX* format) {
  *format = {};
  format->wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  format->nChannels = 1;
  format->nSamplesPerSec = SoundEngine::SampleRate;
  format->wBitsPerSample = 32;
  format->nBlockAlign = 4;
  format->nAvgBytesPerSec = SoundEngine::SampleRate * 4;
}

bool FloatFormat(const WAVEFORMATEX* format) {
  if (format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return true;
  if (format->wFormatTag != WAVE_FORMAT_EXTENSIBLE) return false;
  auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
  return extensible->SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
}

bool ShortFormat(const WAVEFORMATEX* format) {
  if (format->wBitsPerSample != 16) return false;
  if (format->wFormatTag == WAVE_FORMAT_PCM) return true;
  if (format->wFormatTag != WAVE_FORMAT_EXTENSIBLE) return false;
  auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
  return extensible->SubFormat == KSDATAFORMAT_SUBTYPE_PCM;
}

HRESULT InitializeWith(const WAVEFORMATEX* format, DWORD extraFlags) {
  return client->Initialize(AUDCLNT_SHAREMODE_SHARED,
                            AUDCLNT_STREAMFLAGS_EVENTCALLBACK | extraFlags,
                            BufferDuration, 0, format, nullptr);
}

// The engine's own format, converted by the audio system where the device
// mixes another; else the device's mix at the engine's rate.
bool InitializeStream() {
  WAVEFORMATEX mono;
  DescribeMono(&mono);
  channels = 1;
  shortSamples = false;
  if (SUCCEEDED(
          InitializeWith(&mono, AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                                    AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY))) {
    return true;
  }
  if (SUCCEEDED(InitializeWith(&mono, 0))) return true;
  WAVEFORMATEX* mix = nullptr;
  if (FAILED(client->GetMixFormat(&mix)) || mix == nullptr) return false;
  bool usable = mix->nSamplesPerSec == SoundEngine::SampleRate &&
                (FloatFormat(mix) || ShortFormat(mix));
  channels = mix->nChannels;
  shortSamples = ShortFormat(mix);
  bool initialized = usable && SUCCEEDED(InitializeWith(mix, 0));
  CoTaskMemFree(mix);
  return initialized;
}

bool OpenDevice() {
  if (enumerator == nullptr) {
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr,
                                CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&enumerator)))) {
      enumerator = nullptr;
      return false;
    }
    enumerator->RegisterEndpointNotificationCallback(&watch);
  }
  watch.defaultChanged.store(false);
  IMMDevice* device = nullptr;
  if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device))) {
    return false;
  }
  HRESULT activated =
      device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                       reinterpret_cast<void**>(&client));
  device->Release();
  if (FAILED(activated)) {
    client = nullptr;
    return false;
  }
  if (ready == nullptr) ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return InitializeStream() && SUCCEEDED(client->SetEventHandle(ready)) &&
         SUCCEEDED(client->GetBufferSize(&bufferFrames)) &&
         SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient),
                                      reinterpret_cast<void**>(&renderer)));
}

// The engine's samples into the device's buffer, in its format.
void Convert(BYTE* data, UINT32 frames) {
  if (shortSamples) {
    auto* out = reinterpret_cast<int16_t*>(data);
    for (UINT32 frame = 0; frame < frames; ++frame) {
      // The synth keeps its samples within ±1.
      auto sample = static_cast<int16_t>(std::lround(buffer[frame] * 32767));
      for (WORD channel = 0; channel < channels; ++channel) *out++ = sample;
    }
    return;
  }
  auto* out = reinterpret_cast<float*>(data);
  for (UINT32 frame = 0; frame < frames; ++frame) {
    for (WORD channel = 0; channel < channels; ++channel) {
      *out++ = buffer[frame];
    }
  }
}

// Fills what the device has played.
bool FeedOnce() {
  UINT32 padding = 0;
  if (FAILED(client->GetCurrentPadding(&padding))) return false;
  depth.Note(static_cast<int64_t>(padding) * FrameNanoseconds);
  latency.store(depth.Usual());
  UINT32 frames = std::min(bufferFrames - padding, MostFrames);
  if (frames == 0) return true;
  int64_t now = live::SteadyNanoseconds();
  BYTE* data = nullptr;
  if (FAILED(renderer->GetBuffer(frames, &data))) return false;
  engine->Render(now, buffer, frames);
  Convert(data, frames);
  return SUCCEEDED(renderer->ReleaseBuffer(frames, 0));
}

EventSignal& TheChangeSignal() {
  static EventSignal signal;
  return signal;
}

// The first write waits for the script's first line, and for the player
// to run through what lies before the device's sound.
void AwaitScript() {
  while (engine->FirstWriteHeld() && !stopping.load()) {
    WaitForSingleObject(TheChangeSignal().event, WaitMilliseconds);
    engine->TakeChangeSignal();
  }
}

void Feed() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  DWORD task = 0;
  HANDLE characteristics = AvSetMmThreadCharacteristicsW(L"Pro Audio", &task);
  if (characteristics == nullptr) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  }
  AwaitScript();
  // The first write fills the buffer, and the device starts with it.
  bool fed = stopping.load() || (FeedOnce() && SUCCEEDED(client->Start()));
  while (fed && !stopping.load()) {
    if (WaitForSingleObject(ready, WaitMilliseconds) != WAIT_OBJECT_0) continue;
    fed = FeedOnce();
  }
  if (!fed) failed.store(true);
  if (characteristics != nullptr)
    AvRevertMmThreadCharacteristics(characteristics);
  CoUninitialize();
}

}  // namespace

bool OpenWasapiOutput(SoundEngine* output) {
  engine = output;
  stopping.store(false);
  failed.store(false);
  if (!OpenDevice()) {
    CloseWasapiOutput();
    return false;
  }
  depth.Reset(static_cast<int64_t>(bufferFrames) * FrameNanoseconds);
  latency.store(depth.Usual());
  // A card keeps within a few hundred ppm of its rate, and its events come
  // through the audio system's mixer.
  engine->StartStream(Lead, 0, true);
  // The first write fills the buffer: its first sample is asked for that
  // long before the moment it is written.
  engine->AwaitScript(-static_cast<int64_t>(bufferFrames) * FrameNanoseconds);
  feeder = std::thread(Feed);
  streamOpen.store(true);
  return true;
}

bool WasapiOutputWorks() {
  return streamOpen.load() && !failed.load() && !watch.defaultChanged.load();
}

int64_t WasapiOutputLatency() { return latency.load(); }

int64_t WasapiOutputLag() {
  if (!streamOpen.load()) return 0;
  return engine->SoundLead() - engine->PlayerLateness() + latency.load() +
         BeyondQueue;
}

void CloseWasapiOutput() {
  streamOpen.store(false);
  if (engine != nullptr && client != nullptr) engine->StopStream();
  stopping.store(true);
  if (feeder.joinable()) feeder.join();
  if (client != nullptr) client->Stop();
  Release(&renderer);
  Release(&client);
}

void AwaitWasapiChange(unsigned milliseconds) {
  WaitForSingleObject(watch.changed, milliseconds);
}

live::ChangeSignal* WasapiChangeSignal() { return &TheChangeSignal(); }

}  // namespace windows
