// Where the WAV file goes, decided before anything is written.  The render
// never replaces what it is given: a regular file (or a name not yet there)
// is written under a temporary name beside it and renamed when complete;
// "-" is standard output; a device, a FIFO or any other file that is not
// a regular one is written in place.
#pragma once

#include <string>

namespace render {

enum class OutputKind {
  // Temporary file beside the final name, renamed at the end.
  ReplacedFile,
  // Written through a descriptor: standard output, a device, a FIFO.
  InPlace,
};

struct OutputTarget {
  OutputKind kind = OutputKind::ReplacedFile;
  // The file renamed into place; for a symbolic link to a regular file,
  // the file it names, so that the link stays.
  std::string finalPath;
  // InPlace: the descriptor written to.
  int descriptor = -1;
  // The output as messages name it.
  std::string shownName;
};

// The name "-" given as the output.
constexpr const char* StandardOutputName = "-";

// Refuses an output that is the script itself, also by another name (a
// hard link, a symbolic link, /dev/stdout for "-"): the render would
// destroy what it reads.  False with `error` set then.
bool OutputIsNotScript(const std::string& output, const std::string& script,
                       std::string* error);

// Decides where `output` is written and, for an in-place output, opens it
// (a FIFO's open waits for its reader).  False with `error` set when it
// cannot be written.
bool OpenOutputTarget(const std::string& output, OutputTarget* target,
                      std::string* error);

// The mkstemp pattern of the temporary file for `finalPath`:
// "NAME.part-XXXXXX" beside it, with NAME cut (on a character boundary of
// UTF-8) so that the whole stays within `nameMax` bytes.
std::string TemporaryPattern(const std::string& finalPath, std::size_t nameMax);

}  // namespace render
