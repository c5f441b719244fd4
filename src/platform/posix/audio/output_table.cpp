#include "platform/posix/audio/output_table.h"

#include "platform/posix/audio/alsa_library.h"
#include "platform/posix/audio/output_alsa.h"
#include "platform/posix/audio/output_paced_file.h"
#include "platform/posix/audio/output_pulse.h"
#include "platform/posix/audio/pulse_library.h"

namespace posix {

namespace {

// The sound libraries are loaded when first tried, on the output's thread:
// long after the signal handlers are in place, and not at all where the PC
// speaker sounds.
bool OpenPulse(SoundEngine* engine, int64_t timeout) {
  return LoadPulseLibrary() && OpenPulseOutput(engine, timeout);
}

const SoundOutput Pulse = {
    "the sound server", OpenPulse,      PulseOutputWorks, PulseOutputLatency,
    ClosePulseOutput,   PulseOutputLag, PulseOutputTail};

bool OpenAlsa(SoundEngine* engine, int64_t timeout) {
  return LoadAlsaLibrary() && OpenAlsaOutput(engine, timeout);
}

const SoundOutput Alsa = {
    "ALSA",          OpenAlsa,      AlsaOutputWorks, AlsaOutputLatency,
    CloseAlsaOutput, AlsaOutputLag, nullptr};

const SoundOutput PacedFile = {"the test output",
                               OpenPacedFileOutput,
                               PacedFileOutputWorks,
                               PacedFileOutputLatency,
                               ClosePacedFileOutput,
                               nullptr,
                               nullptr};

const SoundOutput* const Devices[] = {&Pulse, &Alsa};
const SoundOutput* const TestOnly[] = {&PacedFile};

}  // namespace

SoundOutputList CardOutputs() {
  return {Devices, sizeof Devices / sizeof Devices[0]};
}

SoundOutputList TestOutputs() { return {TestOnly, 1}; }

}  // namespace posix
