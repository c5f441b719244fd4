// libpulse, loaded at run time (shared_library.h).
#pragma once

namespace posix {

// Loads libpulse once; true when every function the player calls is there.
// Until then no libpulse function may be called.  Any thread.
bool LoadPulseLibrary();

}  // namespace posix
