/*
 * Moves the calling thread to SCHED_FIFO, or tests whether that is allowed by doing it and undoing
 * it.
 */
#include "platform/posix/audio/thread_priority.h"

#include <pthread.h>
#include <sched.h>

namespace posix {

void FavourAudioThread() {
  static thread_local bool favoured = false;
  if (favoured) return;
  // Set before the attempt, so a refused request is not repeated at later calls.
  favoured = true;
  sched_param parameter = {};
  parameter.sched_priority = sched_get_priority_min(SCHED_FIFO);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
}

bool AudioThreadsFavoured() {
  int policy = 0;
  sched_param before = {};
  if (pthread_getschedparam(pthread_self(), &policy, &before) != 0) {
    return false;
  }
  if (policy == SCHED_FIFO) return true;
  sched_param parameter = {};
  parameter.sched_priority = sched_get_priority_min(SCHED_FIFO);
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) != 0) {
    return false;
  }
  // Puts back the policy and parameters read above.
  pthread_setschedparam(pthread_self(), policy, &before);
  return true;
}

}  // namespace posix
