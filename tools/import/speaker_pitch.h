// The frequency to write for a note so that the PC speaker sounds it as
// close as it can: the speaker sounds 1,193,181 / divisor Hz, the divisor
// being 1,193,181 / frequency truncated, so not every divisor can be
// reached and not every frequency is heard as written.
#pragma once

namespace melody {

// The true, equal-tempered pitch of `key` (69 = A4 = 440 Hz).
double EqualTemperedHz(int key);

// The pitch the speaker sounds for `frequency` (19 to 65,535).
double HeardHz(int frequency);

// The frequency, of those the player sounds (19 to 65,535), whose heard
// pitch is nearest (in cents) to `trueHz`; of several with that pitch the
// one nearest `trueHz`.  440 is A4's: heard 440.13 Hz.
int SpeakerFrequency(double trueHz);

// Lowest and highest pitches a note keeps: below, the speaker sounds
// nothing (a TONE of 0 to 18 Hz changes nothing); above, the note is not
// heard, and the checker calls it inaudible.
constexpr double LowestNoteHz = 19.0;
constexpr double HighestNoteHz = 20000.0;

// `key` moved by octaves until its pitch is within those bounds.
int KeyInRange(int key);

// "A4", "C#5", "C-1": the note's name.
const char* NoteLetters(int key);
int NoteOctave(int key);

}  // namespace melody
