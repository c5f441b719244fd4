// Windows' reason for a failure, as the phrase the tools' messages end
// with: "Access is denied", without the system's full stop and line end.
#pragma once

#include <string>

namespace tools {

// The phrase for the system error `code` (GetLastError).
std::string SystemReason(unsigned long code);

}  // namespace tools
