// Which speaker sounds: the first of the table (speaker_table.h) that is
// wanted and opens, chosen once, at start-up, without a word; whichever it
// is, the player sounds the same script.
#pragma once

#include <string>

#include "platform/posix/audio/speaker_table.h"

namespace posix {

// Opens the speakers of `list` in order, skipping those not wanted, and
// gives the first that opens, or nullptr.  Each is opened with the names
// of those tried before it, joined in `tried` (", "), or nullptr when none
// was; `tried` must outlive the speaker.
const Speaker* ChooseSpeaker(SpeakerList list, std::string* tried);

}  // namespace posix
