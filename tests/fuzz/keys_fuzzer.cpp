// Fuzzes the decoder of what a terminal sends.
//
// Invariants checked, beyond "no crash":
// - no call writes more entries than MaxKeysFor allows (the buffers are
//   exactly that big, so AddressSanitizer sees any overrun);
// - bytes never make the break key's entry (both codes 0);
// - the same bytes give the same keys however they are split into reads,
//   as long as they arrive at the same moment;
// - without ESC every byte is exactly one key, its own code (NUL as
//   Ctrl-@, 0 and scan code 3);
// - once the lone-ESC timeout has passed nothing is held any more.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/posix/key_decoder.h"

namespace {

using posix::DecodeKeys;
using posix::ExpireHeldKeys;
using posix::KeyDecoder;
using posix::MaxKeysFor;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool SameKey(const KeyEntry& a, const KeyEntry& b) {
  return a.CharacterCode == b.CharacterCode && a.ScanCode == b.ScanCode;
}

bool SameKeys(const std::vector<KeyEntry>& a, const std::vector<KeyEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (!SameKey(a[i], b[i])) return false;
  }
  return true;
}

void Decode(KeyDecoder* decoder, const uint8_t* bytes, size_t count,
            int64_t now, std::vector<KeyEntry>* out) {
  std::vector<KeyEntry> keys(MaxKeysFor(count));
  const size_t n = DecodeKeys(decoder, bytes, count, now, keys.data());
  Require(n <= keys.size());
  for (size_t i = 0; i < n; i++) {
    Require(keys[i].CharacterCode != 0 || keys[i].ScanCode != 0);
    out->push_back(keys[i]);
  }
}

void Expire(KeyDecoder* decoder, int64_t now, std::vector<KeyEntry>* out) {
  std::vector<KeyEntry> keys(MaxKeysFor(0));
  const size_t n = ExpireHeldKeys(decoder, now, keys.data());
  Require(n <= keys.size());
  for (size_t i = 0; i < n; i++) out->push_back(keys[i]);
}

// The first byte chooses the read sizes; the rest is what the terminal
// sent.
std::vector<KeyEntry> DecodeInPieces(const uint8_t* data, size_t size,
                                     uint8_t seed) {
  KeyDecoder decoder = {};
  std::vector<KeyEntry> keys;
  size_t i = 0;
  while (i < size) {
    size_t piece = 1 + (seed + i) % 7;
    if (piece > size - i) piece = size - i;
    Decode(&decoder, data + i, piece, 1000, &keys);
    i += piece;
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t seed = data[0];
  data++;
  size--;

  KeyDecoder whole = {};
  std::vector<KeyEntry> keys;
  Decode(&whole, data, size, 1000, &keys);
  Require(SameKeys(DecodeInPieces(data, size, seed), keys));

  const int64_t later = 1000 + posix::LoneEscapeTimeout + 1;
  Expire(&whole, later, &keys);
  Require(!posix::HoldsKeys(&whole));

  std::vector<uint8_t> plain;
  for (size_t i = 0; i < size; i++) {
    if (data[i] != 0x1B) plain.push_back(data[i]);
  }
  KeyDecoder fresh = {};
  std::vector<KeyEntry> plainKeys;
  Decode(&fresh, plain.data(), plain.size(), 1000, &plainKeys);
  Require(plainKeys.size() == plain.size());
  for (size_t i = 0; i < plain.size(); i++) {
    const KeyEntry expected =
        plain[i] == 0 ? KeyEntry{0, 3} : KeyEntry{plain[i], 0};
    Require(SameKey(plainKeys[i], expected));
  }
  return 0;
}
