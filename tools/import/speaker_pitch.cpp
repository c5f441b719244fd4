#include "speaker_pitch.h"

#include <cmath>
#include <cstdint>

#include "sound/pitch.h"

namespace melody {

namespace {

// The player's clock and its lowest frequency that sounds (sound/pitch.h).
constexpr int64_t TimerHz = TimerClockHz;
constexpr int LowestFrequency = HighestIgnoredFrequency + 1;
constexpr int HighestFrequency = 65535;

// Distance in octaves, the same up or down.
double Distance(double heard, double wanted) {
  return std::fabs(std::log2(heard / wanted));
}

// The frequencies that give `divisor`: 1,193,181 / f truncated is the
// divisor for f above 1,193,181 / (divisor + 1) up to 1,193,181 / divisor.
bool FrequenciesOf(int64_t divisor, int64_t* lowest, int64_t* highest) {
  if (divisor < 1) return false;
  *lowest = TimerHz / (divisor + 1) + 1;
  *highest = TimerHz / divisor;
  if (*lowest < LowestFrequency) *lowest = LowestFrequency;
  if (*highest > HighestFrequency) *highest = HighestFrequency;
  return *lowest <= *highest;
}

// Of the frequencies giving `divisor`, the one nearest `trueHz`.
int64_t NearestWithin(int64_t lowest, int64_t highest, double trueHz) {
  int64_t f = std::llround(trueHz);
  if (f < lowest) return lowest;
  if (f > highest) return highest;
  return f;
}

}  // namespace

double EqualTemperedHz(int key) {
  return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

double HeardHz(int frequency) {
  return DivisorHz(static_cast<uint16_t>(TimerHz / frequency));
}

int SpeakerFrequency(double trueHz) {
  // The divisors around the true pitch's; below about 1,100 Hz not every
  // divisor is reached, so the frequencies around the true pitch are tried
  // too.
  int64_t centre = static_cast<int64_t>(TimerHz / trueHz);
  int64_t best = 0;
  double bestDistance = 0.0;
  auto consider = [&](int64_t f) {
    if (f < LowestFrequency || f > HighestFrequency) return;
    double distance = Distance(HeardHz(static_cast<int>(f)), trueHz);
    if (best == 0 || distance < bestDistance ||
        (distance == bestDistance &&
         std::fabs(f - trueHz) < std::fabs(best - trueHz))) {
      best = f;
      bestDistance = distance;
    }
  };
  for (int64_t divisor = centre - 1; divisor <= centre + 2; ++divisor) {
    int64_t lowest = 0;
    int64_t highest = 0;
    if (FrequenciesOf(divisor, &lowest, &highest)) {
      consider(NearestWithin(lowest, highest, trueHz));
    }
  }
  int64_t rounded = std::llround(trueHz);
  for (int64_t f = rounded - 2; f <= rounded + 2; ++f) consider(f);
  return static_cast<int>(best == 0 ? LowestFrequency : best);
}

int KeyInRange(int key) {
  while (EqualTemperedHz(key) < LowestNoteHz) key += 12;
  while (EqualTemperedHz(key) > HighestNoteHz) key -= 12;
  return key;
}

const char* NoteLetters(int key) {
  static const char* const Names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};
  return Names[((key % 12) + 12) % 12];
}

int NoteOctave(int key) {
  int semitones = key >= 0 ? key : key - 11;
  return semitones / 12 - 1;
}

}  // namespace melody
