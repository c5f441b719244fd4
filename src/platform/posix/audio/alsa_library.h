// libasound, loaded at run time (shared_library.h).
#pragma once

namespace posix {

// Loads libasound once; true when every function the player calls is there.
// Until then no libasound function may be called.  Any thread.
bool LoadAlsaLibrary();

}  // namespace posix
