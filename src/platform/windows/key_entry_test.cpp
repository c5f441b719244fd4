/*
 * Feeds hand-made console records to KeyEntryOf and compares the entry it fills in. A table covers
 * pressed keys, and a separate test covers the release, which Pressed cannot build by itself.
 */
#include "platform/windows/key_entry.h"

#include <gtest/gtest.h>

namespace {

// Sets just the fields a key press needs; the rest stay zero. `state` carries modifiers such as
// LEFT_ALT_PRESSED.
KEY_EVENT_RECORD Pressed(WORD key, WORD scan, char character, DWORD state = 0) {
  KEY_EVENT_RECORD record = {};
  record.bKeyDown = TRUE;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = key;
  record.wVirtualScanCode = scan;
  record.uChar.AsciiChar = character;
  record.dwControlKeyState = state;
  return record;
}

struct Key {
  const char* Label;
  KEY_EVENT_RECORD Record;
  // When false, the two codes after it are not compared, so their zeros in the table are mere
  // fillers.
  bool Queued;
  uint8_t Character;
  uint8_t Scan;
};

// Wine's console on a terminal gives ESC without its character.
const Key Keys[] = {
    {"EscapeWithItsCharacter", Pressed(VK_ESCAPE, 1, 27), true, 27, 1},
    {"EscapeWithoutCharacter", Pressed(VK_ESCAPE, 1, 0), true, 27, 1},
    {"Letter", Pressed('A', 0x1e, 'a'), true, 'a', 0x1e},
    {"CursorKey", Pressed(VK_UP, 0x48, 0), true, 0, 0x48},
    {"AltLetter", Pressed('A', 0x1e, 'a', LEFT_ALT_PRESSED), true, 0, 0x1e},
    {"ShiftAlone", Pressed(VK_SHIFT, 0x2a, 0), false, 0, 0},
    {"AltAlone", Pressed(VK_MENU, 0x38, 0), false, 0, 0},
    {"NeitherCode", Pressed(0xff, 0, 0), false, 0, 0},
};

class KeyEntryTest : public testing::TestWithParam<Key> {};

TEST_P(KeyEntryTest, QueuesWhatTheBiosWould) {
  KeyEntry entry = {};
  // An assertion rather than an expectation: after a wrong result the entry may be unfilled, and
  // comparing its codes would only add noise.
  ASSERT_EQ(windows::KeyEntryOf(GetParam().Record, &entry), GetParam().Queued);
  if (!GetParam().Queued) return;
  EXPECT_EQ(entry.CharacterCode, GetParam().Character);
  EXPECT_EQ(entry.ScanCode, GetParam().Scan);
}

// Differs from a queued ESC in bKeyDown alone, so it shows that the release is turned away before
// ESC gets its special handling.
TEST(KeyEntryTest, AReleasedKeyQueuesNothing) {
  KEY_EVENT_RECORD released = Pressed(VK_ESCAPE, 1, 27);
  released.bKeyDown = FALSE;
  KeyEntry entry;
  EXPECT_FALSE(windows::KeyEntryOf(released, &entry));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyEntryTest, testing::ValuesIn(Keys),
                         [](const testing::TestParamInfo<Key>& info) {
                           return std::string(info.param.Label);
                         });

}  // namespace
