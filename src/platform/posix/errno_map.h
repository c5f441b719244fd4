// The DOS-style error numbers of the file services, from errno values.
#pragma once

#include "platform/types.h"

namespace posix {

// Maps an errno value to the number the core reports.  Every result is
// nonzero in its low 8 bits, since those become the exit status.
ErrorNumber DosErrorFromErrno(int error);

}  // namespace posix
