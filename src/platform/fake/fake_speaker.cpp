/*
 * Logs each speaker request with the simulated time; a repeated divisor or a repeated off adds
 * another event.
 */
#include "platform/fake/fake_state.h"
#include "platform/speaker.h"

using fake::TheWorld;

void PlatformOpenSpeaker() {}

void PlatformSpeakerOn(uint16_t divisor) {
  fake::World& w = TheWorld();
  w.Result.Speaker.push_back(fake::SpeakerEvent{w.NowMs, divisor});
}

void PlatformSpeakerOff() {
  fake::World& w = TheWorld();
  w.Result.Speaker.push_back(fake::SpeakerEvent{w.NowMs, 0});
}
