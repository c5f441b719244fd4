// Scheduling for the threads whose lateness is heard.
#pragma once

namespace posix {

// The calling thread, which feeds a sound device, runs before the machine's
// ordinary work (SCHED_FIFO at its lowest priority) where the process may:
// a busy machine cannot then starve it of the few microseconds it needs per
// buffer, a device runs dry less, and a paced device (the test output)
// keeps its pace.  Without the right it runs as before.  Cheap after the
// first call on a thread.
void FavourAudioThread();

// Whether a thread of the process may run so (root, or a real-time
// allowance): a device fed by such a thread can keep a shorter buffer.
// Leaves the calling thread as it was.
bool AudioThreadsFavoured();

}  // namespace posix
