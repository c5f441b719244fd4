/*
 * Passes a typed name through the same steps as the player's command line, so that a tool opens
 * the file the player would. One function yields that name and the other words the warning for a
 * caller that finds the two differ.
 */
#include "player_script_name.h"

#include <algorithm>
#include <cstring>

#include "platform/posix/command_tail.h"
#include "player/command_line.h"
#include "script/short_string.h"
#include "script/text_file.h"
#include "shown_name.h"

namespace tools {

std::string PlayerScriptName(const std::string& typed) {
  // The command tail the player would be given: at most 127 characters.
  ShortString tail;
  // Cut before the copy, so that memcpy stays within the tail and the length fits its single byte.
  std::size_t length =
      std::min<std::size_t>(typed.size(), posix::CommandTailCapacity);
  std::memcpy(tail.Text, typed.data(), length);
  tail.Length = static_cast<uint8_t>(length);
  ShortString name;
  ScriptNameFrom(&tail, &name);
  char opened[TextFileNameCapacity];
  TerminatedCopy(opened, TextFileNameCapacity, &name);
  return opened;
}

std::string PlayerScriptNameWarning(const std::string& typed,
                                    const std::string& opened) {
  return "warning: the player reads " + Quoted(opened) + ", not " +
         Quoted(typed) +
         " (the first word of its argument, at most 79 characters); so "
         "does this program";
}

}  // namespace tools
