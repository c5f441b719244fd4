// Turns the bytes a terminal sends into the key entries of a PC keyboard.
//
// Printable keys and control characters come as their own codes; cursor,
// editing and function keys (xterm, VT and Linux console sequences) as
// character code 0 and their PC scan code.  ESC followed by a byte that
// starts no sequence (what a terminal sends for Alt with that key) is the
// ESC key and that key, so that an ESC typed just before another key still
// stops the player.  Sequences a PC keyboard has no entry for are dropped
// whole.
//
// A lone ESC is told from the start of a sequence by time: the decoder holds
// it until LoneEscapeTimeout has passed without another byte, and only then
// gives 27.  The caller passes the time the bytes arrived; nothing here reads
// a clock or waits.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/keyboard.h"
#include "platform/posix/monotonic.h"

namespace posix {

// Terminals send a whole sequence in one write; a human does not press ESC
// and the next key within 50 ms.
constexpr int64_t LoneEscapeTimeout = 50 * NanosecondsPerMillisecond;

enum class DecoderState : uint8_t {
  Ground,
  Escape,         // ESC
  Csi,            // ESC [
  Ss3,            // ESC O
  LinuxFunction,  // ESC [ [  (F1 to F5 on the Linux console)
};

// The state between calls: all of it plain data, zero-initialised for a
// fresh decoder.
struct KeyDecoder {
  DecoderState State;
  bool Unknown;          // the sequence so far names no key
  uint8_t Length;        // bytes after ESC [ or ESC O
  uint8_t ParamIndex;    // 0 or 1; later parameters are ignored
  uint16_t Params[2];    // CSI parameters, each at most 9999
  int64_t LastByteTime;  // when the held ESC or sequence last grew
};

// The most entries one call gives: every byte ends at most one key, and
// what is held (ESC, and ESC [ or ESC O given up as two keys) may come
// first.
constexpr size_t MaxKeysFor(size_t byteCount) { return byteCount + 2; }

// Decodes `count` bytes that arrived at `now` into `keys`, which has room
// for MaxKeysFor(count) entries.  Returns the number of entries written.
size_t DecodeKeys(KeyDecoder* decoder, const uint8_t* bytes, size_t count,
                  int64_t now, KeyEntry* keys);

// Once LoneEscapeTimeout has passed since the last byte of an unfinished
// sequence, gives a lone ESC as 27 (ESC O and ESC [ as 27 and that key) into
// `keys` (room for MaxKeysFor(0)) or drops what is held.  Returns the number of
// entries written.
size_t ExpireHeldKeys(KeyDecoder* decoder, int64_t now, KeyEntry* keys);

// True while an ESC or an unfinished sequence is held.
bool HoldsKeys(const KeyDecoder* decoder);

}  // namespace posix
