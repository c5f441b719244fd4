/*
 * Feeds byte strings to the key decoder at made-up times and compares the entries that come out.
 * Feeder keeps one decoder across calls and gathers its keys, so a test can split a sequence over
 * several reads or let a held ESC run out without any real waiting. The table test covers what the
 * bytes mean, and the later tests cover timing and the room for entries. Times given to one Feeder
 * must not go backwards, as the decoder measures from its last byte.
 */
#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using posix::LoneEscapeTimeout;

constexpr int64_t Ms = posix::NanosecondsPerMillisecond;

// Holds an entry's two codes as int, so that a failed comparison prints numbers and not
// characters.
struct Key {
  int Character, Scan;
  bool operator==(const Key& other) const {
    return Character == other.Character && Scan == other.Scan;
  }
};

std::ostream& operator<<(std::ostream& out, const Key& key) {
  return out << "{" << key.Character << "," << key.Scan << "}";
}

using Keys = std::vector<Key>;

// Feeds each piece at its own time and lets the held keys expire at the end.
struct Feeder {
  posix::KeyDecoder decoder = {};
  Keys keys;

  // Feeding also expires what an earlier call left held, before the new bytes, but leaves what
  // these bytes start still held.
  void Feed(const std::string& bytes, int64_t now) {
    std::vector<KeyEntry> out(posix::MaxKeysFor(bytes.size()));
    size_t n = posix::DecodeKeys(&decoder,
                                 reinterpret_cast<const uint8_t*>(bytes.data()),
                                 bytes.size(), now, out.data());
    Collect(out, n);
  }

  void Expire(int64_t now) {
    std::vector<KeyEntry> out(posix::MaxKeysFor(0));
    Collect(out, posix::ExpireHeldKeys(&decoder, now, out.data()));
  }

  // ASSERT_LE needs a function returning void and leaves only this one, before a count that is too
  // large is used as an index.
  void Collect(const std::vector<KeyEntry>& out, size_t n) {
    ASSERT_LE(n, out.size());
    for (size_t i = 0; i < n; ++i) {
      keys.push_back({out[i].CharacterCode, out[i].ScanCode});
    }
  }
};

// The expiry comes exactly LoneEscapeTimeout after the bytes, the earliest moment at which a held
// ESC is given up.
Keys DecodeAtOnce(const std::string& bytes) {
  Feeder feeder;
  feeder.Feed(bytes, 0);
  feeder.Expire(LoneEscapeTimeout);
  return feeder.keys;
}

struct Case {
  // Printed when the case fails; the loop then goes on with the next one.
  const char* what;
  std::string bytes;
  Keys expected;
};

// Modifiers are decoded as 1 plus a bit set: in ESC [ 1 ; 7 A, 7 - 1 = 6 is Alt and Ctrl, Alt
// wins, and Up gives 152. In the saturating case the first parameter stops at 9999, which the
// letter A never looks at, so plain Up still comes out.
TEST(KeyDecoderTest, SequencesGivePcEntries) {
  // Some literals are split after \x1b because a hex escape takes in every hex digit that follows,
  // so an "a" or "1" written directly behind it would become part of the number.
  const Case table[] = {
      {"letters and digits", "aZ9 ", {{'a', 0}, {'Z', 0}, {'9', 0}, {' ', 0}}},
      {"control characters",
       "\x03\r\n\t\x7f",
       {{3, 0}, {13, 0}, {10, 0}, {9, 0}, {127, 0}}},
      {"NUL is Ctrl-@, never the break entry", std::string(1, '\0'), {{0, 3}}},
      {"bytes from 0x80 as codes",
       "\xc3\xa9\xff",
       {{0xC3, 0}, {0xA9, 0}, {0xFF, 0}}},
      {"lone ESC", "\x1b", {{27, 0}}},
      {"ESC ESC", "\x1b\x1b", {{27, 0}, {27, 0}}},
      {"CSI arrows",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {{0, 72}, {0, 80}, {0, 77}, {0, 75}}},
      {"SS3 arrows",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {{0, 72}, {0, 80}, {0, 77}, {0, 75}}},
      {"Home and End",
       "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {{0, 71},
        {0, 79},
        {0, 71},
        {0, 79},
        {0, 71},
        {0, 79},
        {0, 71},
        {0, 79}}},
      {"editing keys",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {{0, 82}, {0, 83}, {0, 73}, {0, 81}}},
      {"F1 to F4 by SS3",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {{0, 59}, {0, 60}, {0, 61}, {0, 62}}},
      {"F1 to F12 by number",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~"
       "\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {{0, 59},
        {0, 60},
        {0, 61},
        {0, 62},
        {0, 63},
        {0, 64},
        {0, 65},
        {0, 66},
        {0, 67},
        {0, 68},
        {0, 133},
        {0, 134}}},
      {"F1 to F5 on the Linux console", "\x1b[[A\x1b[[E", {{0, 59}, {0, 63}}},
      {"modifiers: Shift, Ctrl, Alt, Ctrl-Alt",
       "\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[1;7A\x1b[1;5D\x1b[1;2A\x1bO5P",
       {{0, 84}, {0, 98}, {0, 140}, {0, 152}, {0, 115}, {0, 72}, {0, 94}}},
      {"Shift-Tab", "\x1b[Z", {{0, 15}}},
      // What a terminal sends for Alt with a key is ESC and that key: the
      // ESC is never lost in a combination a PC would give as a scan code.
      {"ESC and a key that starts no sequence",
       "\x1b"
       "a\x1bZ\x1b"
       "1\x1b.\x1b\r",
       {{27, 0},
        {'a', 0},
        {27, 0},
        {'Z', 0},
        {27, 0},
        {'1', 0},
        {27, 0},
        {'.', 0},
        {27, 0},
        {13, 0}}},
      {"ESC O and ESC [ that go no further", "\x1bO", {{27, 0}, {'O', 0}}},
      {"ESC [ alone", "\x1b[", {{27, 0}, {'[', 0}}},
      {"ESC O broken off by a control byte",
       "\x1bO\r",
       {{27, 0}, {'O', 0}, {13, 0}}},
      {"unknown final byte", "\x1b[x", {}},
      {"unknown sequences are dropped, later keys kept",
       "\x1b[99~x\x1b[?1;2cy\x1b[<0;1;1Mz\x1bOXw",
       {{'x', 0}, {'y', 0}, {'z', 0}, {'w', 0}}},
      {"overlong sequence is dropped",
       "\x1b[" + std::string(40, '1') + "~q",
       {{'q', 0}}},
      {"a control byte breaks a sequence off and counts",
       "\x1b[1\x03\x1b[2\x1b[A",
       {{3, 0}, {0, 72}}},
      {"huge numbers saturate", "\x1b[99999999999A", {{0, 72}}},
  };
  for (const Case& entry : table) {
    EXPECT_EQ(DecodeAtOnce(entry.bytes), entry.expected) << entry.what;
  }
}

TEST(KeyDecoderTest, LoneEscapeWaitsForItsTimeout) {
  Feeder feeder;
  feeder.Feed("\x1b", 100 * Ms);
  // One nanosecond short of the hold, at 149.999999 ms, the ESC must stay; at 150 ms it is given.
  feeder.Expire(100 * Ms + LoneEscapeTimeout - 1);
  EXPECT_EQ(feeder.keys, Keys{}) << "still a possible sequence";
  EXPECT_TRUE(posix::HoldsKeys(&feeder.decoder));
  feeder.Expire(100 * Ms + LoneEscapeTimeout);
  EXPECT_EQ(feeder.keys, (Keys{{27, 0}}));
  EXPECT_FALSE(posix::HoldsKeys(&feeder.decoder));
  // The decoder is back in Ground, where expiry returns at once whatever the time.
  feeder.Expire(900 * Ms);
  EXPECT_EQ(feeder.keys, (Keys{{27, 0}})) << "given once";
}

// The last bytes come 90 ms after the ESC, beyond the 50 ms hold, but no gap is longer than 30 ms.
// The digits 1 and 5 join across two reads into 15, which is F5 with scan code 63.
TEST(KeyDecoderTest, SequenceSplitAcrossReadsWithinTheTimeout) {
  Feeder feeder;
  feeder.Feed("\x1b", 0);
  feeder.Feed("[", 30 * Ms);
  feeder.Feed("1", 60 * Ms);  // each byte renews the time
  feeder.Feed("5~", 90 * Ms);
  EXPECT_EQ(feeder.keys, (Keys{{0, 63}}));
}

TEST(KeyDecoderTest, KeyAfterTheTimeoutFollowsTheEscape) {
  Feeder feeder;
  feeder.Feed("\x1b", 0);
  // The gap equals the timeout, so the ESC is expired before the "a" is looked at.
  feeder.Feed("a", LoneEscapeTimeout);
  EXPECT_EQ(feeder.keys, (Keys{{27, 0}, {'a', 0}})) << "not Alt-a";
}

// Only a bare ESC [ is given back as keys; here the 1 has been taken in, so all three bytes vanish
// and the late tilde is decoded from Ground.
TEST(KeyDecoderTest, StalledSequenceIsDroppedAndTheRestIsTyping) {
  Feeder feeder;
  feeder.Feed("\x1b[1", 0);
  feeder.Expire(LoneEscapeTimeout);
  feeder.Feed("~", 2 * LoneEscapeTimeout);
  EXPECT_EQ(feeder.keys, (Keys{{'~', 0}}));
}

TEST(KeyDecoderTest, HeldEscapeAndTheNextByteAreTwoKeys) {
  const std::string table[] = {"a", "x", "5", " ", "\x7f", "\xe9"};
  for (const std::string& key : table) {
    Feeder feeder;
    feeder.Feed("\x1b", 0);
    feeder.Feed(key, LoneEscapeTimeout - 1);  // within the hold
    // The cast matters where char is signed: 0xE9 would otherwise be -23 and not 233.
    Keys expected = {{27, 0}, {static_cast<uint8_t>(key[0]), 0}};
    EXPECT_EQ(feeder.keys, expected) << key;
  }
}

TEST(KeyDecoderTest, EveryByteFitsTheRoomItIsGiven) {
  // Any mix of bytes stays within MaxKeysFor; Collect asserts it.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  Feeder feeder;
  feeder.Feed("\x1b", 0);
  // The held ESC expires first and gives one entry, then the 512 bytes give 512 more: 513, within
  // the 514 that MaxKeysFor allows.
  feeder.Feed(all + all, LoneEscapeTimeout);
  // Each further ESC releases the one before and is held in turn, so 300 of them give 299 entries
  // and the last comes from the expiry.
  feeder.Feed(std::string(300, '\x1b'), 2 * LoneEscapeTimeout);
  feeder.Expire(3 * LoneEscapeTimeout);
  EXPECT_EQ(feeder.keys.back(), (Key{27, 0}));
}

}  // namespace
