// Script bytes and file names shown to a reader: any byte may occur in a
// line or a name, and none may reach the terminal as a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace check {

// `bytes` with printable ASCII as it is, a quote or backslash after a
// backslash, tab and LF as \t and \n, any other byte as \xNN.
std::string Escaped(std::string_view bytes);

// `bytes` with printable ASCII as it is and any other byte as \xNN: for a
// picture, whose markup has escapes of its own for the rest.
std::string Visible(std::string_view bytes);

// Escaped(bytes) in double quotes.
std::string Quoted(std::string_view bytes);

// A file name as the reports show it: as it is when it holds only
// printable ASCII, so that FILE:LINE: stays what editors jump to, else
// Quoted.
std::string ShownName(std::string_view name);

}  // namespace check
