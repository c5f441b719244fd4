// The editor's gutter and the explanation beside it, drawn for the lines on
// screen alone: a scroll or a key costs the same in a script of ten lines
// or of a hundred thousand.  Each explanation row stands level with its
// line; the line playing is marked aria-current in both.
import * as PackedTexts from "./packed-texts.js";
import { ui } from "./page-ui.js";

const Field = "\u001f", Field2 = "\u001d";
const Overscan = 4;
let rowPx = 24;
let paddingTop = 0;
let lineCount = 1;
let report = null; // the worker's compact report (studio-worker.js)
let recordCount = 0;
let rowOfLine = new Int32Array(1).fill(-1);
let warned = new Uint8Array(0); // 1 for each editor line with a warning
let current = -1;
let frame = 0;
let drawn = "";
// The textarea, or for a long script, the scroller of its window
// (script-window.js).
let scroller = ui.editor;
const viewerSpacer = document.createElement("div");
ui.viewer.append(viewerSpacer);

const gutterRows = document.createElement("div");
gutterRows.className = "gutter-rows";
ui.gutter.append(gutterRows);
const spacer = document.createElement("div");
spacer.className = "spacer";
const rows = document.createElement("div");
rows.className = "rows";
ui.explanation.append(spacer, rows);

function measure() {
  const style = getComputedStyle(ui.editor);
  rowPx = parseFloat(style.lineHeight) || 24;
  paddingTop = parseFloat(style.paddingTop) || 0;
}

export function setLineCount(count) {
  lineCount = Math.max(1, count);
  // Room for the longest number.
  ui.gutter.style.minWidth = "calc(" + (String(lineCount).length + 1) + "ch + 1rem)";
  spacer.style.height = (lineCount + 2) * rowStep() + 2 * paddingTop + "px";
  viewerSpacer.style.height = lineCount * rowPx + 2 * paddingTop + "px";
  schedule();
}

export function setReport(compactReport) {
  report = compactReport;
  recordCount = report.displayLines.length;
  rowOfLine = report.rowOfLine;
  warned = new Uint8Array(rowOfLine.length);
  for (const line of report.warnedLines) warned[line] = 1;
  drawn = "";
  schedule();
}

// The fields of report line `i`.
function fieldsOf(i) {
  const [line, cut, heard, wait, description, warnings, details] =
    PackedTexts.text(report.records, i).split(Field);
  return { line, cut, heard, wait, description,
    warnings: warnings ? warnings.split(Field2) : [],
    details: details ? details.split(Field2) : [] };
}

// "7: TONE 65976 25 → heard at 440.13 Hz, waits 250 ms ⚠ frequency-wrapped"
function rowElement(i, displayLine) {
  const f = fieldsOf(i);
  const item = document.createElement("div");
  item.className = "row";
  item.setAttribute("role", "listitem");
  item.dataset.line = f.line;
  item.dataset.displayLine = displayLine;
  item.style.top = paddingTop + displayLine * rowStep() + "px";
  item.append(f.line + ": " + f.cut + " → ");
  if (f.heard) {
    const span = document.createElement("span");
    span.className = "heard";
    span.textContent = f.heard;
    item.append(span, f.wait ? ", " + f.wait : "");
  } else {
    item.append(f.description);
  }
  for (const name of f.warnings) {
    const mark = document.createElement("span");
    mark.className = "warning";
    mark.append(glyph("⚠"), name);
    item.append(mark);
  }
  if (displayLine === current) item.setAttribute("aria-current", "true");
  return item;
}

// A sign seen but not read aloud: the words beside it say the same.
function glyph(sign) {
  const span = document.createElement("span");
  span.className = "sign";
  span.setAttribute("aria-hidden", "true");
  span.textContent = sign;
  return span;
}

// The whole of what the checker says of the line shown at `displayLine`
// (or of the line it belongs to), for the detail under the editor.
export function detailOf(displayLine) {
  if (!report || recordCount === 0) return "";
  let i = -1;
  for (let l = Math.min(displayLine, rowOfLine.length - 1); l >= 0 && i < 0; l--) {
    i = rowOfLine[l];
  }
  if (i < 0) return "";
  const f = fieldsOf(i);
  let text = "Line " + f.line + ": " + f.cut + " → " + f.description + ".";
  f.warnings.forEach((name, k) => { text += " Warning " + name + ": " + f.details[k] + "."; });
  return text;
}

// "Line 5: TONE 880 25, heard at 880.58 Hz", of the record `i`.
export function playingText(i) {
  const f = fieldsOf(i);
  return "Line " + f.line + ": " + f.cut + (f.heard ? ", " + f.heard : "") +
    (f.wait ? ", " + f.wait : "");
}

function visibleRange(scrollTop, height, step = rowPx) {
  const first = Math.max(0, Math.floor((scrollTop - paddingTop) / step) - Overscan);
  const last = Math.min(lineCount - 1, Math.ceil((scrollTop + height) / step) + Overscan);
  return [first, last];
}

// Beside the editor each row stands level with its line; below it (a
// narrow screen) each row has room for two lines of words.
function rowStep() {
  return sideBySide() ? rowPx : 2 * rowPx;
}

// The lines are scrolled by the long script's scroller, or by the
// textarea.
export function showWindowed(windowed) {
  scroller = windowed ? ui.viewer : ui.editor;
  drawn = "";
  schedule();
}

function drawGutter() {
  const scrollTop = scroller.scrollTop;
  const [first, last] = visibleRange(scrollTop, scroller.clientHeight);
  gutterRows.textContent = "";
  const fragment = document.createDocumentFragment();
  for (let l = first; l <= last; l++) {
    const number = document.createElement("div");
    number.textContent = l + 1;
    if (warned[l]) number.className = "warned";
    if (l === current) { number.classList.add("current"); number.setAttribute("aria-current", "true"); }
    fragment.append(number);
  }
  gutterRows.append(fragment);
  gutterRows.style.transform =
    "translateY(" + (paddingTop + first * rowPx - scrollTop) + "px)";
}

function drawRows() {
  const [first, last] = visibleRange(ui.explanation.scrollTop, ui.explanation.clientHeight,
    rowStep());
  const key = first + ":" + last + ":" + current;
  if (key === drawn) return;
  drawn = key;
  const fragment = document.createDocumentFragment();
  for (let l = first; l <= last && l < rowOfLine.length; l++) {
    const i = rowOfLine[l];
    if (i >= 0) fragment.append(rowElement(i, l));
  }
  rows.replaceChildren(fragment);
}

// The explanation follows the editor's scroll: level with it beside the
// editor, at the same line below it (a narrow screen), where it can
// also be scrolled on its own until the editor scrolls again.
let followedTop = -1;
export function draw() {
  frame = 0;
  if (sideBySide()) ui.explanation.scrollTop = scroller.scrollTop;
  else if (scroller.scrollTop !== followedTop) {
    followedTop = scroller.scrollTop;
    ui.explanation.scrollTop = scroller.scrollTop / rowPx * rowStep();
  }
  drawGutter();
  drawRows();
}

const sideBySideMedia = matchMedia("(min-width: 801px)");
sideBySideMedia.addEventListener("change", () => { drawn = ""; setLineCount(lineCount); });
function sideBySide() { return sideBySideMedia.matches; }

function schedule() {
  if (!frame) frame = requestAnimationFrame(draw);
}

export function setCurrent(displayLine) {
  if (displayLine === current) return;
  current = displayLine;
  drawn = "";
  schedule();
}

ui.editor.addEventListener("scroll", schedule, { passive: true });
ui.viewer.addEventListener("scroll", schedule, { passive: true });
ui.explanation.addEventListener("scroll", schedule, { passive: true });
window.addEventListener("resize", () => { measure(); setLineCount(lineCount); drawn = ""; });
measure();

// The height of an editor line, in pixels.
export function rowHeight() { return rowPx; }
