/*
 * Keeps main's arguments and joins them into a length-counted string on request. Before
 * KeepCommandArguments runs the count is 0, so the null vector is never read and the tail is
 * empty.
 */
#include "platform/posix/command_tail.h"

#include "platform/process.h"

namespace posix {

namespace {

int keptArgumentCount = 0;
const char* const* keptArguments = nullptr;

// Appends `character` unless the tail is full; false once it is.
bool Append(ShortString* tail, char character) {
  if (tail->Length >= CommandTailCapacity) return false;
  tail->Text[tail->Length++] = static_cast<uint8_t>(character);
  return true;
}

}  // namespace

void KeepCommandArguments(int argc, const char* const* argv) {
  keptArgumentCount = argc;
  // Only the pointer is kept: argv must stay valid until the last PlatformCommandTail.
  keptArguments = argv;
}

void JoinCommandTail(int argc, const char* const* argv, ShortString* tail) {
  tail->Length = 0;
  for (int index = 1; index < argc; ++index) {
    if (index > 1 && !Append(tail, ' ')) return;
    for (const char* text = argv[index]; *text != '\0'; ++text) {
      if (!Append(tail, *text)) return;
    }
  }
}

}  // namespace posix

void PlatformCommandTail(ShortString* tail) {
  posix::JoinCommandTail(posix::keptArgumentCount, posix::keptArguments, tail);
}
