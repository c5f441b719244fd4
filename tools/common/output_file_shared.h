// What the Linux and the Windows output files (output_file.h) share.
#pragma once

#include <string>

namespace tools {

// OutputIsNoInput's refusal: the output is the input `input` itself.
std::string OutputIsInputMessage(const std::string& output,
                                 const std::string& input,
                                 const std::string& inputKind);

}  // namespace tools
