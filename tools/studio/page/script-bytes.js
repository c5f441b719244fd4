// A script's bytes and the editor's text, and their base64url, which the
// share link and local storage carry.  A script that is UTF-8 (every new
// one) is edited as UTF-8, every character typed written as UTF-8; a file
// that is not is shown one character per byte, so that every byte
// survives an edit.
const utf8 = new TextDecoder("utf-8", { fatal: true });
const encoder = new TextEncoder();

function latin1(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

// The text of the bytes and how it was read: "utf8" or "bytes".
export function decode(bytes) {
  try {
    return { text: utf8.decode(bytes), mode: "utf8" };
  } catch (e) {
    return { text: latin1(bytes), mode: "bytes" };
  }
}

// The bytes of edited text.  In "bytes" mode a character above U+00FF,
// which no byte gives, is written as UTF-8: `wide` tells that it was.
export function encode(text, mode) {
  if (mode === "utf8") return { bytes: encoder.encode(text), wide: false };
  const bytes = new Uint8Array(text.length);
  let wide = false;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code > 0xff) { wide = true; break; }
    bytes[i] = code;
  }
  if (!wide) return { bytes, wide };
  const out = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code <= 0xff) out.push(code);
    else out.push(...encoder.encode(ch));
  }
  return { bytes: Uint8Array.from(out), wide };
}

export function lineEndsOf(bytes) {
  let crlf = 0, lf = 0, cr = 0;
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] === 13) {
      if (bytes[i + 1] === 10) { crlf++; i++; } else cr++;
    } else if (bytes[i] === 10) lf++;
  }
  const kinds = (crlf > 0) + (lf > 0) + (cr > 0);
  if (kinds === 0) return "none";
  if (kinds > 1) return lf > 0 ? "mixed-lf" : "mixed";
  return crlf ? "crlf" : lf ? "lf" : "cr";
}

// Where each line the editor shows starts: after each CR LF, CR alone
// and LF alone, as the editor breaks lines.
export function lineStarts(bytes) {
  let count = 1;
  const ends = (i) => bytes[i] === 10 || (bytes[i] === 13 && bytes[i + 1] !== 10);
  for (let i = 0; i < bytes.length; i++) if (ends(i)) count++;
  const starts = new Int32Array(count);
  for (let i = 0, n = 1; i < bytes.length; i++) if (ends(i)) starts[n++] = i + 1;
  return starts;
}

// The text of a part of a file read as `mode` (of decode): a part of a
// file that is not UTF-8 may itself be valid UTF-8, and is still read a
// character per byte.
export function textOf(bytes, mode) {
  return mode === "utf8" ? utf8.decode(bytes) : latin1(bytes);
}

// The bytes of an edit of `bytes` from the editor's text `before` to
// `after`: only what was typed between what the two have in common is
// written (its new lines as `lineEnd` says), so that every other byte
// stays as it was, each line end and a UTF-8 mark at the start included.
export function edit(bytes, before, after, mode, lineEnd) {
  const [start, end] = changedSpan(before, after);
  const [from, to] = byteOffsets(bytes, mode, start, before.length - end);
  const typed = encode(after.slice(start, after.length - end).replace(/\n/g, lineEndText(lineEnd)), mode);
  const out = new Uint8Array(from + typed.bytes.length + bytes.length - to);
  out.set(bytes.subarray(0, from));
  out.set(typed.bytes, from);
  out.set(bytes.subarray(to), from + typed.bytes.length);
  return { bytes: out, wide: typed.wide };
}

// How many UTF-16 units the texts share at their start and at their end,
// never cutting a character of two.
function changedSpan(before, after) {
  const most = Math.min(before.length, after.length);
  let start = 0, end = 0;
  while (start < most && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  while (end < most - start &&
    before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) end++;
  const high = (code) => code >= 0xd800 && code < 0xdc00;
  const low = (code) => code >= 0xdc00 && code < 0xe000;
  if (start > 0 && high(before.charCodeAt(start - 1))) start--;
  if (end > 0 && low(before.charCodeAt(before.length - end))) end--;
  return [start, end];
}

// Where the editor's text offsets `first` and `second` fall in the bytes
// it shows: CR LF is one character, a UTF-8 sequence one or two, and the
// decoder drops a UTF-8 mark at the start.
function byteOffsets(bytes, mode, first, second) {
  const utf8Mode = mode === "utf8";
  let at = utf8Mode && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
  let char = 0;
  const offsets = [];
  for (const wanted of [first, second]) {
    while (char < wanted && at < bytes.length) {
      const byte = bytes[at];
      const size = byte === 13 && bytes[at + 1] === 10 ? 2 : !utf8Mode || byte < 0x80 ? 1 :
        byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
      at += size;
      char += utf8Mode && size === 4 ? 2 : 1;
    }
    offsets.push(at);
  }
  return offsets;
}

// The editor knows only LF: the file's line end is put back on edit.
export function displayText(text) {
  return text.replace(/\r\n|\r/g, "\n");
}

export function lineEndText(kind) {
  return kind === "lf" ? "\n" : kind === "cr" ? "\r" : "\r\n";
}

export function toCrlf(bytes) {
  const out = [];
  for (let i = 0; i < bytes.length; i++) {
    const byte = bytes[i];
    if (byte === 13 || byte === 10) {
      out.push(13, 10);
      if (byte === 13 && bytes[i + 1] === 10) i++;
    } else out.push(byte);
  }
  return Uint8Array.from(out);
}

// --- base64url, for the share link and local storage -------------------

export function toBase64Url(bytes) {
  return btoa(latin1(bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// Standard base64 is taken too; null for a character of neither.  A
// last character that holds no whole byte (a text cut there) is dropped.
export function fromBase64(text) {
  if (typeof text !== "string" || !/^[A-Za-z0-9_+/-]*={0,2}$/.test(text)) return null;
  let base64 = text.replace(/=+$/, "").replace(/-/g, "+").replace(/_/g, "/");
  if (base64.length % 4 === 1) base64 = base64.slice(0, -1);
  const binary = atob(base64 + "===".slice((base64.length + 3) % 4));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}
