// The share link: the script packed with the browser's own deflate
// (CompressionStream) and written in base64url after the name, the size
// and CRC-32 of the bytes and the packed length, so that a link cut short
// or changed on its way says which.  A link of the earlier form, the bytes
// themselves in base64, still opens.
//
// "#name=page.ra&size=88&packed=41&crc=1a2b3c4d&z=C3Xx..."
import { fromBase64, toBase64Url } from "./script-bytes.js";

const Packing = "deflate-raw";

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ((c ^ 0xffffffff) >>> 0).toString(16).padStart(8, "0");
}

// The bytes through a compression or decompression stream; a stream
// that fails gives null.
async function through(bytes, stream) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
  const chunks = [];
  let length = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.length;
    }
  } catch (e) {
    return null;
  }
  const out = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) { out.set(chunk, at); at += chunk.length; }
  return out;
}

export async function linkHash(bytes, name) {
  const packed = await through(bytes, new CompressionStream(Packing));
  return "#name=" + encodeURIComponent(name) + "&size=" + bytes.length +
    "&packed=" + packed.length + "&crc=" + crc32(bytes) + "&z=" + toBase64Url(packed);
}

function fieldsOf(hash) {
  const fields = {};
  for (const part of hash.replace(/^#/, "").split("&")) {
    const at = part.indexOf("=");
    if (at > 0) fields[part.slice(0, at)] = part.slice(at + 1);
  }
  return fields;
}

function decoded(text) {
  try { return decodeURIComponent(text); } catch (e) { return null; }
}

const Kept = " The script shown was kept.";

// What the address's link holds: null when it is no link of a script,
// else { bytes, name } (`unchecked` for a link made without a check), or
// { error } in words that say what is wrong with it.
export async function readLink(hash) {
  const fields = fieldsOf(hash);
  const script = "z" in fields ? "z" : "script" in fields ? "script" : null;
  if (!script) {
    if (!("name" in fields || "size" in fields || "crc" in fields)) return null;
    return { error: "The link is cut: it ends before its script." + Kept };
  }
  const raw = decoded(fields[script]);
  const carried = raw === null ? null : fromBase64(raw);
  if (!carried) {
    return { error: "The link is changed: its script holds characters that base64 " +
      "never writes." + Kept };
  }
  const name = decoded(fields.name || "") || "shared.ra";
  if (script === "script" && fields.size === undefined && fields.crc === undefined) {
    if (raw.replace(/=+$/, "").length % 4 === 1) {
      return { error: "The link is cut: its script ends inside a byte." + Kept };
    }
    return { bytes: carried, name, unchecked: true };
  }
  const size = +fields.size;
  const fault = script === "z" ? await unpackFault(fields, carried) : null;
  if (fault) return { error: fault + Kept };
  const bytes = script === "z" ? await through(carried, new DecompressionStream(Packing)) : carried;
  if (bytes.length < size && script === "script") {
    return { error: "The link is cut: it holds " + bytes.length + " of the " + size +
      " bytes of its script." + Kept };
  }
  if (bytes.length !== size || fields.crc !== crc32(bytes)) {
    return { error: "The link is changed: its script is not the one it was made with " +
      "(its check fails)." + Kept };
  }
  return { bytes, name };
}

// Why a packed script can't be what the link was made with, or null.
async function unpackFault(fields, carried) {
  const packed = +fields.packed;
  if (carried.length < packed) {
    return "The link is cut: it holds " + carried.length + " of the " + packed +
      " bytes of its packed script.";
  }
  if (carried.length > packed || !(await through(carried, new DecompressionStream(Packing)))) {
    return "The link is changed: its packed script does not unpack.";
  }
  return null;
}
