/*
 * Carries terminal bytes through one decoder into one queue, both shared by all the functions here
 * and used without a lock.
 */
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

void Queue(const KeyEntry* keys, size_t count) {
  for (size_t i = 0; i < count; ++i) queue.Push(keys[i]);
}

}  // namespace

// Three entries are room enough for either call, and each result is queued before the array is
// used again.
void TakeKeyInput() {
  KeyEntry keys[MaxKeysFor(1)];
  // A held ESC whose time is up is a key of its own, before any later byte.
  Queue(keys, ExpireHeldKeys(&decoder, MonotonicNanoseconds(), keys));
  // A byte inside a sequence may give no key, so the queue decides when to stop.
  while (queue.Empty()) {
    uint8_t byte;
    if (ReadTerminal(&byte, 1) == 0) return;
    Queue(keys, DecodeKeys(&decoder, &byte, 1, MonotonicNanoseconds(), keys));
  }
}

bool KeysQueued() { return !queue.Empty(); }

KeyEntry TakeQueuedKey() { return queue.Pop(); }

bool EscapeQueuedFirst() {
  constexpr uint8_t Escape = 27;
  return !queue.Empty() && queue.Front().CharacterCode == Escape;
}

void QueueBreakEntry() { queue.Push({0, 0}); }

int KeyInputDescriptor() { return queue.Empty() ? ReadableTerminal() : -1; }

// Moves later with each byte that extends the sequence.
int64_t HeldKeysDeadline() {
  if (!HoldsKeys(&decoder)) return NoDeadline;
  return decoder.LastByteTime + LoneEscapeTimeout;
}

}  // namespace posix
