// The length check on Windows (length_check.h), which has no fork: the
// timing-only run is this program started once more with the same command
// line and a mark in its environment, which sends its report on its
// standard output, a pipe.  It runs in a job that ends it when the render
// ends, however that happens.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include "length_check.h"
#include "length_run.h"
#include "platform/core_calls.h"
#include "render_run.h"

namespace render {

namespace {

constexpr const char* LengthCheckMark = "TONESCRIPT_RENDER_LENGTH_CHECK";

// A file on a disk, read again at every pass: a pipe or a device is read
// once only, by the render.
bool IsRegularFile(const std::string& path) {
  HANDLE file = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  return disk;
}

// A job whose closing ends the processes in it.
HANDLE EndingJob() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                          sizeof limits);
  return job;
}

// This program with this command line and the mark, its standard output
// `report`; its standard input and error are none.
bool StartTimingRun(HANDLE report, PROCESS_INFORMATION* process) {
  char program[MAX_PATH + 1] = "";
  DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = report;
  SetEnvironmentVariableA(LengthCheckMark, "1");
  const BOOL started =
      CreateProcessA(program, GetCommandLineA(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED, nullptr, nullptr, &startup, process);
  SetEnvironmentVariableA(LengthCheckMark, nullptr);
  return started != 0;
}

bool ReadReport(HANDLE channel, TimingReport* report) {
  char* bytes = reinterpret_cast<char*>(report);
  DWORD got = 0;
  while (got < sizeof *report) {
    DWORD count = 0;
    if (!ReadFile(channel, bytes + got, sizeof *report - got, &count,
                  nullptr) ||
        count == 0) {
      return false;
    }
    got += count;
  }
  return true;
}

// How the timing-only run ended; false when it gave no report.
bool RunThroughScript(TimingReport* report) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE channel = nullptr;
  HANDLE reportEnd = nullptr;
  if (!CreatePipe(&channel, &reportEnd, &inherited, 0)) return false;
  SetHandleInformation(channel, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process = {};
  const bool started = StartTimingRun(reportEnd, &process);
  CloseHandle(reportEnd);
  if (!started) {
    CloseHandle(channel);
    return false;
  }
  // Never closed: the system closes it, and so ends the run, with this
  // process.
  static HANDLE job = EndingJob();
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  const bool reported = ReadReport(channel, report);
  CloseHandle(channel);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return reported;
}

}  // namespace

bool RunTimingCheck(const std::string& script, const RenderOptions&,
                    const RenderLimits&, TimingReport* report) {
  return IsRegularFile(script) && RunThroughScript(report);
}

void ServeLengthCheck(const std::string& script, const RenderOptions& options) {
  if (GetEnvironmentVariableA(LengthCheckMark, nullptr, 0) == 0) return;
  const std::optional<RenderLimits> limits = LengthCheckLimitsOf(options);
  if (!limits) _exit(EXIT_FAILURE);
  _setmode(1, _O_BINARY);
  static RenderSession session(options.rate, *limits);
  static RenderRun run;
  run.script = script;
  run.session = &session;
  run.timingReport = 1;
  UseRenderRun(&run);
  StartProgram();
}

}  // namespace render
