// What the Linux and the Windows output files share: the refusal of an
// output that is an input, and WriteWholeOutput on either's OutputFile.
#include "output_file_shared.h"

#include "output_file.h"
#include "shown_name.h"

namespace tools {

std::string OutputIsInputMessage(const std::string& output,
                                 const std::string& input,
                                 const std::string& inputKind) {
  return "the output " +
         (output == StandardOutputName ? std::string("(standard output)")
                                       : ShownName(output)) +
         " is the " + inputKind + " " + ShownName(input) +
         " itself; writing it would destroy the " + inputKind +
         ": give another output";
}

WriteResult WriteWholeOutput(const std::string& output,
                             std::string_view contents,
                             const std::vector<std::string>& inputs,
                             std::string* message,
                             const std::string& inputKind) {
  if (!OutputIsNoInput(output, inputs, message, inputKind)) {
    return WriteResult::Refused;
  }
  OutputFile file;
  if (!file.Open(output, message) ||
      !file.Write(contents.data(), contents.size(), message) ||
      file.Commit(message) != CommitResult::Committed) {
    return WriteResult::Failed;
  }
  return WriteResult::Written;
}

}  // namespace tools
