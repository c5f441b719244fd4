// The checker's report as the page shows it (in the analysis worker,
// studio-worker.js), cheap to hand over and to use however long the
// script: each line's words as one record, packed (packed-texts.js); in
// typed arrays each record's editor line and wait, the first record of each
// editor line, and where each line that takes time starts in the pass; and
// the picture cut in parts, packed too.
import { lineStarts } from "./script-bytes.js";
import * as PackedTexts from "./packed-texts.js";

const Field = "\u001f", Field2 = "\u001d";

function displayLineOf(starts, offset) {
  let low = 0, high = starts.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (starts[mid] <= offset) low = mid; else high = mid - 1;
  }
  return low;
}

// A long line is quoted by its start alone: the row and the detail say
// how long the rest is instead of repeating it.
const QuoteCharacters = 24;

function shortened(text) {
  if (text.length <= QuoteCharacters + 8) return text;
  return text.slice(0, QuoteCharacters) + "… (" + text.length + " characters)";
}

function shortQuotes(detail) {
  return detail.replace(/"([^"]*)"/g, (quote, inner) => '"' + shortened(inner) + '"');
}

// "7", "TONE 65976 25", "heard at 440.13 Hz", "waits 250 ms", the
// description, the warnings and their details.
function recordOf(line) {
  const cut = [line.command, line.first_text, line.second_text]
    .filter((field) => field !== "").map(shortened).join(" ");
  const heard = /heard at [0-9.]+ Hz/.exec(line.description);
  const wait = /waits [0-9]+ ms/.exec(line.description);
  return [line.line, cut || "(empty)", heard ? heard[0] : "",
    wait ? wait[0] : "", shortQuotes(line.description), line.warnings.join(Field2),
    line.details.map(shortQuotes).join(Field2)].join(Field).replace(/[\r\n]+/g, " ");
}

export function compactReport(report, bytes) {
  const starts = lineStarts(bytes);
  const count = report.lines.length;
  const displayLines = new Int32Array(count);
  const waits = new Float64Array(count);
  const pitches = pitchesOf(report.lines);
  const records = new Array(count);
  report.lines.forEach((line, i) => {
    displayLines[i] = displayLineOf(starts, line.offset);
    waits[i] = line.wait_ms === null ? 0 : line.wait_ms;
    records[i] = recordOf(line);
  });
  const parts = pictureParts(report.svg);
  return { records: PackedTexts.pack(records), displayLines, waits, pitches,
    rowOfLine: rowOfLine(displayLines, starts.length),
    warnedLines: warnedLinesOf(report.lines, displayLines),
    timeline: timelineOf(waits), summary: report.summary,
    summaryText: report.summary_text, pictureBytes: report.svg.length,
    pictureParts: parts && PackedTexts.pack(parts), error: report.error };
}

// The first record of each editor line, or -1.
function rowOfLine(displayLines, lineCount) {
  const rows = new Int32Array(lineCount).fill(-1);
  for (let i = 0; i < displayLines.length; i++) {
    if (rows[displayLines[i]] < 0) rows[displayLines[i]] = i;
  }
  return rows;
}

// The pitch heard during each line's wait, 0 for silence: a line that sets
// none holds the one before, and the pass's first lines the one it ends
// with, as the player goes on into the next pass.
function pitchesOf(lines) {
  const pitches = new Float64Array(lines.length);
  let pitch = 0;
  for (let pass = 0; pass < 2; pass++) {
    lines.forEach((line, i) => {
      if (line.pitch_hz !== null && line.pitch_hz !== undefined) pitch = line.pitch_hz;
      pitches[i] = pitch;
    });
  }
  return pitches;
}

// The editor lines that hold a warning, in order, each once.
function warnedLinesOf(lines, displayLines) {
  const warned = [];
  lines.forEach((line, i) => {
    const at = displayLines[i];
    if (line.warnings.length && warned[warned.length - 1] !== at) warned.push(at);
  });
  return Int32Array.from(warned);
}

// Where each line that takes time starts in the pass, and its record: for
// the line playing and the playhead.
function timelineOf(waits) {
  let count = 0;
  for (const wait of waits) if (wait > 0) count++;
  const starts = new Float64Array(count), rows = new Int32Array(count);
  let ms = 0, n = 0;
  waits.forEach((wait, i) => {
    if (wait > 0) { starts[n] = ms; rows[n++] = i; ms += wait; }
  });
  return { starts, rows, passMs: ms };
}

// The buffers handed over rather than copied.
export function transferredOf(report) {
  return [report.displayLines, report.waits, report.pitches, report.rowOfLine, report.warnedLines,
    report.timeline.starts,
    report.timeline.rows].map((array) => array.buffer)
    .concat(PackedTexts.buffers(report.records),
      report.pictureParts ? PackedTexts.buffers(report.pictureParts) : []);
}

// The picture's SVG cut for the page, which draws a part per frame: its
// opening tag, then its elements, PictureElements to a part.  Each element
// starts a line; the line breaks inside its tooltip are followed by text,
// never by "<", which text escapes.  A picture bigger than PictureLimitBytes
// is left out; a script the checker could not read has none.
const PictureElements = 1000;
const PictureLimitBytes = 8 * 1024 * 1024;

function pictureParts(svg) {
  if (svg.length > PictureLimitBytes) return null;
  if (!svg) return [];
  const opened = svg.indexOf(">") + 1;
  const closed = svg.lastIndexOf("</svg>");
  const parts = [svg.slice(0, opened)];
  let from = opened, count = 0;
  for (let at = svg.indexOf("\n<", opened); at >= 0 && at < closed; at = svg.indexOf("\n<", at + 2)) {
    if (svg[at + 2] === "/") continue;
    if (++count > PictureElements) {
      parts.push(svg.slice(from, at + 1));
      from = at + 1;
      count = 1;
    }
  }
  parts.push(svg.slice(from, closed));
  return parts;
}
