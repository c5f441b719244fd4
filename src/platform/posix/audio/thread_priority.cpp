#include "platform/posix/audio/thread_priority.h"

#include <pthread.h>
#include <sched.h>

namespace posix {

void FavourAudioThread() {
  static thread_local bool favoured = false;
  if (favoured) return;
  favoured = true;
  sched_param parameter = {};
  parameter.sched_priority = sched_get_priority_min(SCHED_FIFO);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
}

}  // namespace posix
