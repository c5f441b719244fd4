// libdbus, loaded at run time (shared_library.h): only a player whose
// process may not favour its sound threads itself asks the system's
// realtime service over the bus, so the others never load it.
#pragma once

namespace posix {

// Loads libdbus once; true when every function the player calls is there.
// Until then no libdbus function may be called.  Any thread.
bool LoadDbusLibrary();

}  // namespace posix
