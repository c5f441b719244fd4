/*
 * Wraps a non-blocking eventfd as a wake-up flag: raises add up in its counter, and one take
 * clears them all, returning at once when none is pending.
 */
#include "platform/posix/audio/change_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace posix {

ChangeEvent::ChangeEvent()
    : descriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ChangeEvent::~ChangeEvent() {
  if (descriptor_ >= 0) close(descriptor_);
}

void ChangeEvent::Raise() {
  if (descriptor_ >= 0) eventfd_write(descriptor_, 1);
}

void ChangeEvent::Take() {
  eventfd_t count;
  if (descriptor_ >= 0) eventfd_read(descriptor_, &count);
}

ChangeEvent& TheChangeEvent() {
  static ChangeEvent event;
  return event;
}

}  // namespace posix
