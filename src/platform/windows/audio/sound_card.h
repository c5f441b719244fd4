// The sound card: the default output device through WASAPI, kept open.
//
// Every call into the audio system runs on the output's own thread, so that
// a device that hangs cannot keep the player from timing its script or
// from ending.  That thread opens the device, watches it, and opens it
// again every few hundred milliseconds after it has gone (unplugged,
// disabled) or when the default device changed; the sound then comes back
// at the script's current place, on the new default device.  When nothing
// has opened within the first half second, one line on standard error says
// so.
#pragma once

#include <cstdint>

namespace windows {

// Starts the output's thread and waits up to half a second for the device,
// so that the first line is heard from its start.
void OpenSoundCard();

// The divisor's tone (0: silence) from the moment the script's time next
// moves on: changes made on one moment, by lines that take no time, sound
// as the last of them.
void SetSoundCard(uint16_t divisor);

// Player's thread: a line that takes time starts at wait chain position
// `time`: the newest pitch sounds from there.  Gives where the line starts:
// `time`, or earlier for the script's first line, which then sounds from
// the stream's first sample.
int64_t SoundCardTimeMoves(int64_t time);

// How long after the player's time the device is past taking back what it
// was given for that time; 0 while nothing sounds.
int64_t SoundCardLag();

// Player's thread: silence from chain position `time` on, or as soon after
// it as the device can, until the next line that takes time.
void SilenceSoundCardFrom(int64_t time);

// The player's thread is about to sleep (it has caught up with the clock).
void SoundCardCaughtUp();

// Before the process ends, after the orderly stop: lets the last line sound
// to its end, for at most half a second; a break cuts it short.
void CloseSoundCardBeforeExit();

}  // namespace windows
