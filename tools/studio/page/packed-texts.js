// Many texts handed from a worker to the page in one buffer: the worker
// writes them as UTF-8 into one array, which is moved rather than copied,
// and the page reads a text only when it shows it.  A long script's report
// thus costs the page nothing to receive.  Used by the page and by the
// analysis worker (studio-worker.js).
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// { bytes, starts }: text i is bytes[starts[i]] up to bytes[starts[i + 1]].
// Each UTF-16 unit takes 3 bytes at the most.
export function pack(texts) {
  const starts = new Int32Array(texts.length + 1);
  let room = 0;
  for (const text of texts) room += 3 * text.length;
  const bytes = new Uint8Array(room);
  texts.forEach((text, i) => {
    starts[i + 1] = starts[i] + encoder.encodeInto(text, bytes.subarray(starts[i])).written;
  });
  return { bytes: bytes.slice(0, starts[texts.length]), starts };
}

export function count(packed) { return packed.starts.length - 1; }

export function text(packed, i) {
  return decoder.decode(packed.bytes.subarray(packed.starts[i], packed.starts[i + 1]));
}

// The arrays to move with postMessage.
export function buffers(packed) { return [packed.bytes.buffer, packed.starts.buffer]; }
