#include "length_check.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "length_run.h"
#include "platform/core_calls.h"
#include "render_run.h"

namespace render {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The child: the core over the script, its end reported on `report`.
[[noreturn]] void RunTimingOnly(const std::string& script, uint32_t rate,
                                const RenderLimits& limits, int report) {
  // Nothing is left running when the render is stopped while it waits.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  static RenderSession session(rate, limits);
  static RenderRun run;
  run.script = script;
  run.session = &session;
  run.timingReport = report;
  UseRenderRun(&run);
  StartProgram();
}

bool ReadReport(int descriptor, TimingReport* report) {
  char* bytes = reinterpret_cast<char*>(report);
  std::size_t got = 0;
  while (got < sizeof *report) {
    ssize_t count = read(descriptor, bytes + got, sizeof *report - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    got += static_cast<std::size_t>(count);
  }
  return true;
}

// How the timing-only run ended; false when it gave no report.
bool RunThroughScript(const std::string& script, uint32_t rate,
                      const RenderLimits& limits, TimingReport* report) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    RunTimingOnly(script, rate, limits, channel[1]);
  }
  close(channel[1]);
  const bool reported = child > 0 && ReadReport(channel[0], report);
  close(channel[0]);
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return reported;
}

}  // namespace

bool RunTimingCheck(const std::string& script, const RenderOptions& options,
                    const RenderLimits& limits, TimingReport* report) {
  return IsRegularFile(script) &&
         RunThroughScript(script, options.rate, limits, report);
}

// A forked child runs the core from RunTimingOnly.
void ServeLengthCheck(const std::string&, const RenderOptions&) {}

}  // namespace render
