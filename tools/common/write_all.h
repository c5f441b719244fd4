// Writing a whole buffer to a descriptor, whatever kind of output it is: a
// write cut short is continued, a signal retried, and an output that is
// not ready (a non-blocking pipe or terminal another program set up, read
// slowly) waited for, so that a slow reader is never taken for a failure.
#pragma once

#include <cstddef>

namespace tools {

// 0 once all `count` bytes are written, else the errno value of the
// failure (EIO for a write that took nothing).  `*written`, when given,
// counts the bytes written either way.
int WriteAll(int descriptor, const void* bytes, std::size_t count,
             std::size_t* written = nullptr);

}  // namespace tools
