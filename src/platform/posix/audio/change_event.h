// The engine's change signal on Linux: one eventfd for the process, which
// the outputs poll beside their device or server.
#pragma once

#include "live/change_signal.h"

namespace posix {

class ChangeEvent final : public live::ChangeSignal {
 public:
  ChangeEvent();
  ~ChangeEvent();
  ChangeEvent(const ChangeEvent&) = delete;
  ChangeEvent& operator=(const ChangeEvent&) = delete;

  void Raise() override;
  void Take() override;
  // Readable once raised; -1 when it could not be made (the outputs then
  // rewrite at their requests only).
  int Descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// The process's one change event, made at the first call.
ChangeEvent& TheChangeEvent();

}  // namespace posix
