// Script bytes and file names shown to a reader: any byte may occur in a
// line or a name, and none may reach the terminal as a control sequence.
// Text and names are shown the tools' one way (shown_name.h); a picture
// has a way of its own.
#pragma once

#include <string>
#include <string_view>

#include "shown_name.h"

namespace check {

using tools::Escaped;
using tools::Quoted;
using tools::ShownName;

// `bytes` with printable ASCII as it is and any other byte as \xNN: for a
// picture, whose markup has escapes of its own for the rest.
std::string Visible(std::string_view bytes);

}  // namespace check
