/*
 * Feeds small sets of notes through TopVoice, ScriptLines and ScriptText and compares the finished
 * script, with the warnings where they matter. Going through TopVoice means that gaps and overlaps
 * between the notes become rests and cut segments as they would for real input.
 */
#include "script_lines.h"

#include <gtest/gtest.h>

#include "test_note.h"

namespace melody {
namespace {

std::string Script(const std::vector<SourceNote>& notes, bool legato,
                   std::vector<Warning>* warnings) {
  ScriptSettings settings;
  settings.legato = legato;
  return ScriptText(ScriptLines(notes, TopVoice(notes), settings, warnings));
}

// For tests that look only at the script; the warnings are dropped.
std::string Script(const std::vector<SourceNote>& notes, bool legato = false) {
  std::vector<Warning> warnings;
  return Script(notes, legato, &warnings);
}

TEST(ScriptLines, EachLineEndsAtItsNotesEndRounded) {
  // Three notes of 14 ms: 1, 2 and 1 units, ending at 10, 30 and 40 ms.
  EXPECT_EQ(Script({Note(0, 0.014, 69), Note(0.014, 0.028, 81),
                    Note(0.028, 0.042, 69)}),
            "TONE 440 1\r\nTONE 880 2\r\nTONE 440 1\r\n");
}

// With legato the first rest has no note to hold and stays a WAIT, while the second adds its 50
// units to the 40 of the note before.
TEST(ScriptLines, RestsSoundAboveHearingOrHoldTheNoteBefore) {
  std::vector<SourceNote> notes = {Note(0.1, 0.5, 69), Note(1, 1.25, 81)};
  EXPECT_EQ(Script(notes),
            "TONE 65535 10\r\nTONE 440 40\r\nTONE 65535 50\r\nTONE 880 25\r\n");
  EXPECT_EQ(Script(notes, true), "WAIT 10\r\nTONE 440 90\r\nTONE 880 25\r\n");
}

// The higher note cuts the long one at 0.5 s in "the note around it". Once its 5 ms are joined,
// the rest of the long note has the same index and extends the segment, so one TONE of 100 units
// remains. In "before", the end at 0.508 s rounds to 51 units.
TEST(ScriptLines, ANoteShorterThan10msJoinsANeighbour) {
  struct Case {
    const char* label;
    std::vector<SourceNote> notes;
    const char* script;
    const char* warning;
  } cases[] = {
      {"before",
       {Note(0, 0.5, 69), Note(0.5, 0.508, 81)},
       "TONE 440 51\r\n",
       "joined to the note before"},
      {"after",
       {Note(0, 0.004, 81), Note(0.004, 0.5, 69)},
       "TONE 440 50\r\n",
       "joined to the note after"},
      {"the note around it",
       {Note(0, 1, 69), Note(0.5, 0.505, 81)},
       "TONE 440 100\r\n",
       "joined to the note before"},
      {"between rests",
       {Note(0.1, 0.105, 69), Note(0.5, 0.6, 81)},
       "TONE 65535 50\r\nTONE 880 10\r\n",
       "left out"},
  };
  for (const Case& c : cases) {
    std::vector<Warning> warnings;
    EXPECT_EQ(Script(c.notes, false, &warnings), c.script) << c.label;
    ASSERT_EQ(warnings.size(), 1u) << c.label;
    EXPECT_NE(warnings[0].text.find(c.warning), std::string::npos)
        << c.label << ": " << warnings[0].text;
  }
}

// The 4 ms gap goes to the first note, which then ends at 0.5 s. No warning is due, because no
// note was changed or lost.
TEST(ScriptLines, AShortRestJoinsTheNoteBeforeSilently) {
  std::vector<Warning> warnings;
  EXPECT_EQ(Script({Note(0, 0.496, 69), Note(0.5, 1, 81)}, false, &warnings),
            "TONE 440 50\r\nTONE 880 50\r\n");
  EXPECT_TRUE(warnings.empty());
}

// 140 s are 14,000 units: 6553 + 6553 + 894.
TEST(ScriptLines, ANoteLongerThanALineGoesOnInWaits) {
  EXPECT_EQ(Script({Note(0, 140, 69)}),
            "TONE 440 6553\r\nWAIT 6553\r\nWAIT 894\r\n");
}

// Key 12 (16.35 Hz) moves up to 24 and key 140 down to 128. The two low notes keep separate lines
// but share one warning, and the warnings come in order of key. 13257 is written for 13,289.75 Hz
// because the speaker can only sound 1,193,181 / 90 = 13,257.57 Hz or, further off, 1,193,181 / 89
// = 13,406.5 Hz near it.
TEST(ScriptLines, NotesOutOfRangeMoveByOctavesToldOncePerKey) {
  std::vector<Warning> warnings;
  EXPECT_EQ(Script({Note(0, 0.5, 12), Note(0.5, 1, 12), Note(1, 1.5, 140)},
                   false, &warnings),
            "TONE 33 50\r\nTONE 33 50\r\nTONE 13257 50\r\n");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].text.find("played 1 octave up, as C1 (32.70 Hz) "
                                  "(2 notes"),
            std::string::npos)
      << warnings[0].text;
  EXPECT_NE(warnings[1].text.find("played 1 octave down"), std::string::npos)
      << warnings[1].text;
}

}  // namespace
}  // namespace melody
