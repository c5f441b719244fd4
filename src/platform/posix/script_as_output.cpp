/*
 * Compares an output's name with the script's name, derived afresh from the command tail on each
 * call, and refuses the output when both lead to one file.
 */
#include "platform/posix/script_as_output.h"

#include <sys/stat.h>

#include <atomic>
#include <string>

#include "platform/posix/standard_error.h"
#include "platform/process.h"
#include "player/command_line.h"
#include "script/short_string.h"
#include "script/text_file.h"

namespace posix {

bool OutputIsTheScript(const char* output) {
  ShortString tail;
  PlatformCommandTail(&tail);
  ShortString name;
  ScriptNameFrom(&tail, &name);
  char script[TextFileNameCapacity];
  TerminatedCopy(script, TextFileNameCapacity, &name);
  struct stat out, in;
  // Inode numbers repeat across file systems, so the device must match too; a failed stat of
  // either name gives false.
  return stat(output, &out) == 0 && S_ISREG(out.st_mode) &&
         stat(script, &in) == 0 && out.st_dev == in.st_dev &&
         out.st_ino == in.st_ino;
}

bool RefuseScriptAsOutput(const char* output, const char* what) {
  if (!OutputIsTheScript(output)) return false;
  static std::atomic<bool> told{false};
  // One flag serves all outputs and threads: a later refusal, even with another `what`, is silent
  // but still returns true.
  if (!told.exchange(true)) {
    SayOnStandardError((std::string("tonescript: ") + what + " " + output +
                        " is the script itself; it is not written\n")
                           .c_str());
  }
  return true;
}

}  // namespace posix
