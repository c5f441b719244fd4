// The entry point of the player on Windows.
#include "platform/core_calls.h"
#include "platform/posix/command_tail.h"

// The C runtime's argument vector, joined into the command tail as on
// Linux: quotes group a name with blanks the Windows way, and the core then
// takes its first word.
int main(int argc, char** argv) {
  posix::KeepCommandArguments(argc, argv);
  StartProgram();
}
