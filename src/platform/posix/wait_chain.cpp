/*
 * Picks where a wait starts; the caller adds its length and keeps the deadline.
 */
#include "platform/posix/wait_chain.h"

namespace posix {

int64_t ChainStart(bool hasPrevious, int64_t previousDeadline, int64_t now) {
  if (!hasPrevious || now - previousDeadline > ChainRestartLateness) {
    return now;
  }
  return previousDeadline;
}

}  // namespace posix
