// The entry point of the player on Linux.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/core_calls.h"
#include "platform/posix/command_tail.h"
#include "platform/posix/program_info.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define TONESCRIPT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define TONESCRIPT_SANITIZED 1
#endif
#endif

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

// The player never writes to standard error, and neither may the libraries
// it loads: the sound libraries complain there about a missing sound card.
void SilenceStandardError() {
#ifdef TONESCRIPT_SANITIZED
  // A sanitizer's report is the one message that must still be seen.
  int original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (original >= 0) {
    __sanitizer_set_report_fd(
        reinterpret_cast<void*>(static_cast<intptr_t>(original)));
  }
#endif
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, STDERR_FILENO);
  close(null);
}

}  // namespace

int main(int argc, char** argv) {
  FillStandardDescriptors();
  if (posix::AnswerProgramInfo(argc, argv)) return 0;
  SilenceStandardError();
  signal(SIGPIPE, SIG_IGN);
  posix::KeepCommandArguments(argc, argv);
  StartProgram();
}
