// The speaker services on the sound card (audio/sound_card.h): a PC has no
// speaker a Windows program may reach.
#include "platform/speaker.h"

#include "platform/windows/audio/sound_card.h"

void PlatformOpenSpeaker() { windows::OpenSoundCard(); }

void PlatformSpeakerOn(uint16_t divisor) { windows::SetSoundCard(divisor); }

void PlatformSpeakerOff() { windows::SetSoundCard(0); }
