#include "platform/posix/standard_error.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define TONESCRIPT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define TONESCRIPT_SANITIZED 1
#endif
#endif

namespace posix {

namespace {

int given = -1;  // The standard error the process was given.

}  // namespace

void SilenceStandardError() {
  given = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
#ifdef TONESCRIPT_SANITIZED
  // A sanitizer's report is the one message that must still be seen.
  if (given >= 0) {
    __sanitizer_set_report_fd(
        reinterpret_cast<void*>(static_cast<intptr_t>(given)));
  }
#endif
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, STDERR_FILENO);
  close(null);
}

void SayOnStandardError(const char* line) {
  if (given < 0) return;
  while (write(given, line, strlen(line)) < 0 && errno == EINTR) {
  }
}

}  // namespace posix
