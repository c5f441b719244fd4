/*
 * Checks the script text that comes out of the whole chain, from notes to lines. Script builds the
 * chain and runs the notes through TopVoice, ShortNotes, ScriptLines and ScriptText into a string,
 * which the tests compare in full. Tests about warnings pass in a log of their own and read it
 * afterwards, either warning by warning or as a summary.
 */
#include "script_lines.h"

#include <gtest/gtest.h>

#include "short_notes.h"
#include "test_note.h"
#include "top_voice.h"

namespace melody {
namespace {

class StringText : public TextSink {
 public:
  // The view points into a buffer local to ScriptText::Take, so the text has to be copied here.
  void Write(std::string_view text) override { written.append(text); }
  std::string written;
};

// The script of `notes` through the voice, the short notes' joins and the
// lines, as the import makes it.
std::string Script(const std::vector<SourceNote>& notes, bool legato,
                   WarningLog* warnings) {
  // The chain is built from its end backwards, as each stage takes a pointer to the one after it.
  // The stages also keep a pointer to the clock, so setting it after they are built still counts,
  // as long as it comes before Feed; TopVoice ignores the Clock call Feed makes.
  MelodyClock clock;
  StringText text;
  ScriptText lines(&text);
  ScriptSettings settings;
  settings.legato = legato;
  ScriptLines script(&clock, settings, warnings, &lines);
  ShortNotes shortNotes(&clock, warnings, &script);
  TopVoice voice(&shortNotes);
  clock.unitsPerSecond = TestUnitsPerSecond;
  Feed(notes, &voice);
  return text.written;
}

std::string Script(const std::vector<SourceNote>& notes, bool legato = false) {
  WarningLog warnings;
  return Script(notes, legato, &warnings);
}

// Every warning, one by one.
struct EachWarning {
  std::vector<Warning> told;
  // The callback holds `this`, so an EachWarning must stay where it was made.
  WarningLog log{[this](const Warning& warning) { told.push_back(warning); }};
};

TEST(ScriptLines, EachLineEndsAtItsNotesEndRounded) {
  // Three notes of 14 ms: 1, 2 and 1 units, ending at 10, 30 and 40 ms.
  EXPECT_EQ(Script({Note(0, 0.014, 69), Note(0.014, 0.028, 81),
                    Note(0.028, 0.042, 69)}),
            "TONE 440 1\r\nTONE 880 2\r\nTONE 440 1\r\n");
}

// The ends round to 63, 125, 188 and 250, so equal notes of 62.5 units take turns at 63 and 62 and
// the total stays exact.
TEST(ScriptLines, ExactHalvesOf10msRoundUp) {
  // Ends at 62.5, 125, 187.5 and 250 units.
  EXPECT_EQ(Script({Note(0, 0.625, 69), Note(0.625, 1.25, 81),
                    Note(1.25, 1.875, 69), Note(1.875, 2.5, 81)}),
            "TONE 440 63\r\nTONE 880 62\r\nTONE 440 63\r\nTONE 880 62\r\n");
  EXPECT_EQ(UnitsAt(5, 1000), 1);
  EXPECT_EQ(UnitsAt(15, 1000), 2);
  EXPECT_EQ(UnitsAt(14, 1000), 1);
}

TEST(ScriptLines, RestsSoundAboveHearingOrHoldTheNoteBefore) {
  std::vector<SourceNote> notes = {Note(0.1, 0.5, 69), Note(1, 1.25, 81)};
  EXPECT_EQ(Script(notes),
            "TONE 65535 10\r\nTONE 440 40\r\nTONE 65535 50\r\nTONE 880 25\r\n");
  // The first rest has no note to hold and becomes a WAIT; the second adds its 50 units to the
  // note's 40.
  EXPECT_EQ(Script(notes, true), "WAIT 10\r\nTONE 440 90\r\nTONE 880 25\r\n");
}

// In "before" the joined note ends at 50.8 units, hence 51. In "the note around it" the long note
// comes back with the same id and goes on as one line. In "between rests" the left-out note turns
// into rest and merges with the rests on both sides.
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
    EachWarning warnings;
    EXPECT_EQ(Script(c.notes, false, &warnings.log), c.script) << c.label;
    // ASSERT leaves the test here, so told[0] is not read from an empty list.
    ASSERT_EQ(warnings.told.size(), 1u) << c.label;
    EXPECT_NE(warnings.told[0].text.find(c.warning), std::string::npos)
        << c.label << ": " << warnings.told[0].text;
  }
}

TEST(ScriptLines, AShortRestJoinsTheNoteBeforeSilently) {
  EachWarning warnings;
  EXPECT_EQ(
      Script({Note(0, 0.496, 69), Note(0.5, 1, 81)}, false, &warnings.log),
      "TONE 440 50\r\nTONE 880 50\r\n");
  EXPECT_TRUE(warnings.told.empty());
}

// 14,000 units are 6553 + 6553 + 894.
TEST(ScriptLines, ANoteLongerThanALineGoesOnInWaits) {
  EXPECT_EQ(Script({Note(0, 140, 69)}),
            "TONE 440 6553\r\nWAIT 6553\r\nWAIT 894\r\n");
}

TEST(ScriptLines, NotesOutOfRangeMoveByOctavesSummedUpPerKeyInTimeOrder) {
  WarningLog warnings;
  EXPECT_EQ(Script({Note(0, 0.5, 140), Note(0.5, 1, 12), Note(1, 1.5, 12)},
                   false, &warnings),
            "TONE 13257 50\r\nTONE 33 50\r\nTONE 33 50\r\n");
  std::vector<Warning> summary = warnings.Summary();
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_NE(summary[0].text.find("is above the 20,000 Hz anyone hears: "
                                 "played 1 octave down"),
            std::string::npos)
      << summary[0].text;
  // Finding the text at 0 means the summary starts with the count: both notes of key 12 share one
  // warning.
  EXPECT_EQ(summary[1].text.find("2 notes of C0 (16.35 Hz), below the 19 Hz "
                                 "the speaker sounds: played 1 octave up, as "
                                 "C1 (32.70 Hz) (at track 1, 0.500 s; "
                                 "track 1, 1.000 s)"),
            0u)
      << summary[1].text;
}

}  // namespace
}  // namespace melody
