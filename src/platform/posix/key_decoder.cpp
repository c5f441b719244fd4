#include "platform/posix/key_decoder.h"

namespace posix {

namespace {

constexpr uint8_t Escape = 0x1B;
constexpr uint16_t MaxParam = 9999;
// Longer sequences are no key of any terminal; they are dropped once done.
constexpr uint8_t MaxSequenceLength = 16;

// A PC BIOS gives Ctrl-@ (which a terminal sends as NUL) as 0 with scan
// code 3; an entry of two zeros would be the break key's.
constexpr KeyEntry ControlAt = {0, 3};
constexpr KeyEntry ShiftTab = {0, 15};

// The PC scan codes of one key alone and with Shift, Ctrl or Alt.
struct ScanCodes {
  uint8_t Plain, Shift, Ctrl, Alt;
};

constexpr ScanCodes Up = {72, 72, 141, 152};
constexpr ScanCodes Down = {80, 80, 145, 160};
constexpr ScanCodes Right = {77, 77, 116, 157};
constexpr ScanCodes Left = {75, 75, 115, 155};
constexpr ScanCodes Home = {71, 71, 119, 151};
constexpr ScanCodes End = {79, 79, 117, 159};
constexpr ScanCodes PageUp = {73, 73, 132, 153};
constexpr ScanCodes PageDown = {81, 81, 118, 161};
constexpr ScanCodes Insert = {82, 82, 146, 162};
constexpr ScanCodes Delete = {83, 83, 147, 163};
constexpr ScanCodes FunctionKeys[12] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},    {61, 86, 96, 106},
    {62, 87, 97, 107},  {63, 88, 98, 108},    {64, 89, 99, 109},
    {65, 90, 100, 110}, {66, 91, 101, 111},   {67, 92, 102, 112},
    {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
};

// xterm's modifier parameter is 1 plus a bit set: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta.  A PC reports one modifier, Alt before Ctrl before Shift.
uint8_t ScanCodeWithModifier(const ScanCodes& codes, uint16_t modifier) {
  if (modifier < 2) return codes.Plain;
  unsigned bits = modifier - 1u;
  if (bits & 10u) return codes.Alt;
  if (bits & 4u) return codes.Ctrl;
  if (bits & 1u) return codes.Shift;
  return codes.Plain;
}

// The keys a sequence names by its final letter (after ESC [ or ESC O) or
// by its number (ESC [ n ~: VT220 and xterm, 7 and 8 from rxvt).
struct KeyName {
  uint16_t Code;
  const ScanCodes* Key;
};

constexpr KeyName FinalLetters[] = {
    {'A', &Up},
    {'B', &Down},
    {'C', &Right},
    {'D', &Left},
    {'H', &Home},
    {'F', &End},
    {'P', &FunctionKeys[0]},
    {'Q', &FunctionKeys[1]},
    {'R', &FunctionKeys[2]},
    {'S', &FunctionKeys[3]},
};

constexpr KeyName TildeNumbers[] = {
    {1, &Home},
    {2, &Insert},
    {3, &Delete},
    {4, &End},
    {5, &PageUp},
    {6, &PageDown},
    {7, &Home},
    {8, &End},
    {11, &FunctionKeys[0]},
    {12, &FunctionKeys[1]},
    {13, &FunctionKeys[2]},
    {14, &FunctionKeys[3]},
    {15, &FunctionKeys[4]},
    {17, &FunctionKeys[5]},
    {18, &FunctionKeys[6]},
    {19, &FunctionKeys[7]},
    {20, &FunctionKeys[8]},
    {21, &FunctionKeys[9]},
    {23, &FunctionKeys[10]},
    {24, &FunctionKeys[11]},
};

template <size_t Size>
const ScanCodes* Lookup(const KeyName (&names)[Size], uint16_t code) {
  for (const KeyName& name : names) {
    if (name.Code == code) return name.Key;
  }
  return nullptr;
}

class Decoding {
 public:
  Decoding(KeyDecoder* decoder, int64_t now, KeyEntry* keys)
      : d_(*decoder), now_(now), keys_(keys) {}

  size_t Count() const { return count_; }

  void Byte(uint8_t byte) {
    switch (d_.State) {
      case DecoderState::Ground:
        Ground(byte);
        break;
      case DecoderState::Escape:
        AfterEscape(byte);
        break;
      case DecoderState::Csi:
        InCsi(byte);
        break;
      case DecoderState::Ss3:
        InSs3(byte);
        break;
      case DecoderState::LinuxFunction:
        InLinuxFunction(byte);
        break;
    }
  }

  // A sequence that stalls right after its introducer was ESC and a key
  // typed quickly; a longer one is dropped.
  void Expire() {
    if (d_.State == DecoderState::Ground) return;
    if (now_ - d_.LastByteTime < LoneEscapeTimeout) return;
    if (d_.State == DecoderState::Escape) Emit({Escape, 0});
    EmitBareIntroducer();
    d_.State = DecoderState::Ground;
  }

 private:
  void Emit(KeyEntry key) { keys_[count_++] = key; }

  // ESC [ or ESC O with nothing after it yet, given up: ESC and that key.
  void EmitBareIntroducer() {
    if (d_.Length != 0) return;
    if (d_.State == DecoderState::Csi) {
      Emit({Escape, 0});
      Emit({'[', 0});
    } else if (d_.State == DecoderState::Ss3) {
      Emit({Escape, 0});
      Emit({'O', 0});
    }
  }

  void Hold(DecoderState state) {
    d_.State = state;
    d_.LastByteTime = now_;
  }

  void StartSequence(DecoderState state) {
    d_.Unknown = false;
    d_.Length = 0;
    d_.ParamIndex = 0;
    d_.Params[0] = d_.Params[1] = 0;
    Hold(state);
  }

  void Ground(uint8_t byte) {
    if (byte == Escape) {
      Hold(DecoderState::Escape);
    } else if (byte == 0) {
      Emit(ControlAt);
    } else {
      Emit({byte, 0});
    }
  }

  // ESC and a byte that starts no sequence (what a terminal sends for Alt
  // with a key, or a quick typist) is the ESC key and that key: a stop
  // request must not vanish into a key combination.
  void AfterEscape(uint8_t byte) {
    d_.State = DecoderState::Ground;
    if (byte == '[') {
      StartSequence(DecoderState::Csi);
    } else if (byte == 'O') {
      StartSequence(DecoderState::Ss3);
    } else {
      Emit({Escape, 0});
      Ground(byte);
    }
  }

  // Parameter bytes, intermediate bytes, then one final byte; any other
  // byte breaks the sequence off and is decoded afresh.
  void InCsi(uint8_t byte) {
    if (byte == '[' && d_.Length == 0) {
      Hold(DecoderState::LinuxFunction);
      return;
    }
    if (!Grow(byte)) return;
    if (byte >= 0x40 && byte <= 0x7E) Finish(CsiKey(byte));
  }

  void InSs3(uint8_t byte) {
    if (!Grow(byte)) return;
    // Old xterms put the modifier first: ESC O 5 P.
    if (byte >= 0x40 && byte <= 0x7E) Finish(Ss3Key(byte));
  }

  void InLinuxFunction(uint8_t byte) {
    d_.State = DecoderState::Ground;
    if (byte >= 'A' && byte <= 'E') {
      Emit({0, FunctionKeys[byte - 'A'].Plain});
    } else if (byte < 0x20 || byte >= 0x7F) {
      Ground(byte);
    }
  }

  // Takes a byte into the sequence; false when it ended it unfinished.
  bool Grow(uint8_t byte) {
    if (byte < 0x20 || byte >= 0x7F) {
      EmitBareIntroducer();
      d_.State = DecoderState::Ground;
      Ground(byte);
      return false;
    }
    d_.LastByteTime = now_;
    if (d_.Length < MaxSequenceLength) {
      ++d_.Length;
    } else {
      d_.Unknown = true;
    }
    if (byte >= '0' && byte <= '9') {
      uint16_t& param = d_.Params[d_.ParamIndex];
      param = static_cast<uint16_t>(param * 10 + (byte - '0'));
      if (param > MaxParam) param = MaxParam;
    } else if (byte == ';') {
      if (d_.ParamIndex == 0) d_.ParamIndex = 1;
    } else if (byte < 0x40) {
      d_.Unknown = true;  // private markers and intermediates
    }
    return true;
  }

  void Finish(KeyEntry key) {
    d_.State = DecoderState::Ground;
    if (!d_.Unknown && key.ScanCode != 0) Emit(key);
  }

  KeyEntry CsiKey(uint8_t final) {
    if (final == 'Z') return ShiftTab;
    const ScanCodes* key = final == '~' ? Lookup(TildeNumbers, d_.Params[0])
                                        : Lookup(FinalLetters, final);
    if (key == nullptr) return {0, 0};
    return {0, ScanCodeWithModifier(*key, d_.Params[1])};
  }

  KeyEntry Ss3Key(uint8_t final) {
    const ScanCodes* key = Lookup(FinalLetters, final);
    if (key == nullptr || d_.ParamIndex != 0) return {0, 0};
    return {0, ScanCodeWithModifier(*key, d_.Params[0])};
  }

  KeyDecoder& d_;
  int64_t now_;
  KeyEntry* keys_;
  size_t count_ = 0;
};

}  // namespace

size_t DecodeKeys(KeyDecoder* decoder, const uint8_t* bytes, size_t count,
                  int64_t now, KeyEntry* keys) {
  Decoding decoding(decoder, now, keys);
  // A held ESC whose time ran out belongs before the new bytes.
  decoding.Expire();
  for (size_t i = 0; i < count; ++i) decoding.Byte(bytes[i]);
  return decoding.Count();
}

size_t ExpireHeldKeys(KeyDecoder* decoder, int64_t now, KeyEntry* keys) {
  Decoding decoding(decoder, now, keys);
  decoding.Expire();
  return decoding.Count();
}

bool HoldsKeys(const KeyDecoder* decoder) {
  return decoder->State != DecoderState::Ground;
}

}  // namespace posix
