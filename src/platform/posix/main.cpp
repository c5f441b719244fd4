// The entry point of the player on Linux.
#include <fcntl.h>
#include <unistd.h>

#include "platform/core_calls.h"
#include "platform/posix/command_tail.h"
#include "platform/posix/program_info.h"
#include "platform/posix/standard_error.h"

namespace {

// Descriptors 0 to 2 are open from here on, so that no file the player
// opens lands on one of them and receives another module's output.
void FillStandardDescriptors() {
  for (int descriptor = 0; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != descriptor) close(null);
  }
}

}  // namespace

int main(int argc, char** argv) {
  FillStandardDescriptors();
  if (posix::AnswerProgramInfo(argc, argv)) return 0;
  posix::SilenceStandardError();
  posix::KeepCommandArguments(argc, argv);
  StartProgram();
}
