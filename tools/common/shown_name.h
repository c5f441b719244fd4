// The one way the tools show a name (a file name, an output, a script's
// bytes) in a message or a report: any byte may occur in a name, and none
// may reach the terminal as a control sequence or start a line of its own
// that passes for a line of the report.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// `bytes` with printable ASCII as it is, a quote or backslash after a
// backslash, tab and LF as \t and \n, any other byte as \xNN.
std::string Escaped(std::string_view bytes);

// Escaped(bytes) in double quotes.
std::string Quoted(std::string_view bytes);

// A file name as messages and reports show it: as it is when it holds only
// printable ASCII, so that FILE:LINE: stays what editors jump to, else
// Quoted.
std::string ShownName(std::string_view name);

}  // namespace tools
