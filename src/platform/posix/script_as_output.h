// The rule every program of the project keeps: an output is never one of
// its inputs.  For the player's own outputs, the input is the tone script.
#pragma once

namespace posix {

// Whether `output` is the script the player reads for its command line:
// the same regular file by any name (./page.ra, a hard or symbolic link),
// compared by device and inode.  A name not there yet is no script.
bool OutputIsTheScript(const char* output);

// OutputIsTheScript, saying so on standard error the first time: "tonescript:
// the test output page.ra is the script itself; it is not written".
// `what` names the output.
bool RefuseScriptAsOutput(const char* output, const char* what);

}  // namespace posix
