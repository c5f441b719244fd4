#include "platform/posix/audio/output_paced_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/posix/audio/thread_priority.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/script_as_output.h"

namespace posix {

namespace {

// 40 ms a period, with two periods of lead: a device that takes a whole
// period at each of its moments, as a card with large buffers does.
constexpr std::size_t PeriodFrames = SoundEngine::SampleRate / 25;
constexpr int64_t Lead =
    2 * int64_t{PeriodFrames} * NanosecondsPerSecond / SoundEngine::SampleRate;
// A thread held up longer than this starts its pace afresh (a card's own
// clock would have run on; the file's writer loses what it missed).
constexpr int64_t LongestCatchUp = 3 * Lead;

int file = -1;
double rate = SoundEngine::SampleRate;
SoundEngine* engine = nullptr;
std::thread writer;
std::atomic<bool> stopping{false};
std::atomic<bool> failed{false};
bool emptied = false;  // The file was emptied by the first open.
float buffer[PeriodFrames];

const char* NamedFile() {
  const char* name = getenv("TONESCRIPT_TEST_OUTPUT");
  return name != nullptr && *name != '\0' ? name : nullptr;
}

double NamedRate() {
  const char* text = getenv("TONESCRIPT_TEST_OUTPUT_RATE");
  double named = text != nullptr ? strtod(text, nullptr) : 0.0;
  return named > 0.0 ? named : SoundEngine::SampleRate;
}

bool WriteAll(const float* samples, std::size_t count) {
  const char* bytes = reinterpret_cast<const char*>(samples);
  std::size_t left = count * sizeof(float);
  while (left > 0) {
    ssize_t written = write(file, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

void SleepUntil(int64_t time) {
  timespec until = {static_cast<time_t>(time / NanosecondsPerSecond),
                    static_cast<long>(time % NanosecondsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) ==
         EINTR) {
  }
}

void Write() {
  FavourAudioThread();
  const double period = PeriodFrames * 1e9 / rate;
  double next = static_cast<double>(MonotonicNanoseconds());
  while (!stopping.load()) {
    int64_t now = MonotonicNanoseconds();
    if (now - next > LongestCatchUp) next = static_cast<double>(now);
    engine->Render(now, buffer, PeriodFrames);
    if (!WriteAll(buffer, PeriodFrames)) {
      failed.store(true);
      return;
    }
    next += period;
    SleepUntil(static_cast<int64_t>(next));
  }
}

}  // namespace

bool PacedFileOutputNamed() { return NamedFile() != nullptr; }

bool OpenPacedFileOutput(SoundEngine* output, int64_t) {
  const char* name = NamedFile();
  if (name == nullptr) return false;
  if (RefuseScriptAsOutput(name, "the test output")) return false;
  // Opened again after a failed write, it keeps what it holds.
  int mode = emptied ? O_APPEND : O_TRUNC;
  file = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644);
  if (file < 0) return false;
  emptied = true;
  rate = NamedRate();
  engine = output;
  stopping.store(false);
  failed.store(false);
  engine->StartStream(Lead);
  writer = std::thread(Write);
  return true;
}

bool PacedFileOutputWorks() { return file >= 0 && !failed.load(); }

int64_t PacedFileOutputLatency() { return 0; }

void ClosePacedFileOutput() {
  if (engine != nullptr) engine->StopStream();
  stopping.store(true);
  if (writer.joinable()) writer.join();
  if (file >= 0) close(file);
  file = -1;
}

}  // namespace posix
