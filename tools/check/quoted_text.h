// Script bytes shown to a reader: any byte may occur in a line.
#pragma once

#include <string>
#include <string_view>

namespace check {

// `bytes` in double quotes, printable ASCII as it is, a quote or backslash
// after a backslash, tab and LF as \t and \n, any other byte as \xNN.
std::string Quoted(std::string_view bytes);

}  // namespace check
