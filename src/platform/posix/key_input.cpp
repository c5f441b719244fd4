#include "platform/posix/key_input.h"

#include "platform/posix/key_decoder.h"
#include "platform/posix/key_queue.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/sleep_until.h"
#include "platform/posix/terminal.h"

namespace posix {

namespace {

KeyQueue queue;
KeyDecoder decoder;

}  // namespace

void TakeKeyInput() {
  size_t room = queue.Room();
  if (room == 0) return;
  // Bytes are read only as far as their keys surely fit: terminal input
  // beyond that waits in the terminal, and no key is lost.
  uint8_t bytes[KeyQueue::Capacity];
  size_t count = room > 1 ? ReadTerminal(bytes, room - 1) : 0;
  KeyEntry keys[MaxKeysFor(KeyQueue::Capacity)];
  size_t decoded =
      DecodeKeys(&decoder, bytes, count, MonotonicNanoseconds(), keys);
  for (size_t i = 0; i < decoded; ++i) queue.Push(keys[i]);
}

bool KeysQueued() { return !queue.Empty(); }

KeyEntry TakeQueuedKey() { return queue.Pop(); }

void QueueBreakEntry() { queue.Push({0, 0}); }

int KeyInputDescriptor() {
  return queue.Room() >= MaxKeysFor(1) ? ReadableTerminal() : -1;
}

int64_t HeldKeysDeadline() {
  if (!HoldsKeys(&decoder)) return NoDeadline;
  return decoder.LastByteTime + LoneEscapeTimeout;
}

}  // namespace posix
