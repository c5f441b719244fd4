// A script too long for the browser's text box, edited through a window
// onto it: the text box holds the lines around those on screen (a text box
// of a megabyte takes a tenth of a second to lay out at every key) and
// stands at their place in a scroller as tall as the whole script.  As the
// view comes near the window's edge, the window moves.  An edit is the
// window's bytes put between the bytes before and after it, which are
// never touched.
import * as Bytes from "./script-bytes.js";
import { ui } from "./page-ui.js";

const WindowLines = 400;
const MarginLines = 100;
const box = ui.editor;
const home = { parent: box.parentNode, next: box.nextSibling };
// The script shown: its bytes, how they are read, where its lines start;
// the window's first and last lines and their bytes (from, to: the last
// line's end is left out); the script's line count; the caret kept aside.
let open = null;
let rowHeight = 24, paddingTop = 0;

// Shows `bytes` (read with `mode`, its lines ending as `lineEnd` says)
// through the window, from its first line; null puts the text box back.
export function show(bytes, mode, lineEnd) {
  if (!bytes) { close(); return; }
  if (!open) ui.viewer.append(box);
  ui.viewer.hidden = false;
  box.classList.add("windowed");
  const style = getComputedStyle(box);
  rowHeight = parseFloat(style.lineHeight) || 24;
  paddingTop = parseFloat(style.paddingTop) || 0;
  open = { bytes, mode, lineEnd, starts: null, first: 0, last: 0, from: 0, to: 0, lines: 0,
    caret: null };
  ui.viewer.scrollTop = 0;
  moveTo(0);
}

function close() {
  if (!open) return;
  open = null;
  box.classList.remove("windowed");
  box.style.top = box.style.height = "";
  home.parent.insertBefore(box, home.next);
  ui.viewer.hidden = true;
}

// Where the script's lines start, made afresh after an edit.
function starts() {
  if (!open.starts) open.starts = Bytes.lineStarts(open.bytes);
  return open.starts;
}

// The byte after line `l`'s text, before its line end.
function textEnd(l) {
  const s = starts();
  if (l + 1 >= s.length) return open.bytes.length;
  let end = s[l + 1];
  if (open.bytes[end - 1] === 10) end--;
  if (end > s[l] && open.bytes[end - 1] === 13) end--;
  return end;
}

// The window put around line `center`.  The caret stays where it was;
// when the window leaves it, it is kept aside (`open.caret`), and the
// next key brings the window back to it, as an editor goes back to its
// caret at a key after a scroll.
function moveTo(center) {
  const caret = caretPlace() || open.caret;
  const s = starts();
  const first = Math.max(0, Math.min(center - WindowLines / 2, s.length - WindowLines));
  const last = Math.min(s.length, first + WindowLines) - 1;
  Object.assign(open, { first, last, from: s[first], to: textEnd(last), lines: s.length });
  const scrollTop = ui.viewer.scrollTop;
  box.value = Bytes.displayText(Bytes.textOf(open.bytes.subarray(open.from, open.to), open.mode));
  open.text = box.value;
  place();
  const kept = caret && caret.line >= first && caret.line <= last;
  open.caret = kept ? null : caret;
  putCaret(kept ? caret : { line: Math.max(first, Math.floor(scrollTop / rowHeight)), column: 0 });
  ui.viewer.scrollTop = scrollTop;
}

function backToCaret() {
  const { line } = open.caret;
  ui.viewer.scrollTop = Math.max(0, (line - 2) * rowHeight);
  moveTo(line);
}

function place() {
  const shown = open.last - open.first + 1;
  box.style.top = open.first * rowHeight + "px";
  box.style.height = shown * rowHeight + 2 * paddingTop + "px";
}

// The caret's line in the script and its column, while the box has it
// (or whether or not, for `always`).
function caretPlace(always) {
  if (!open.lines || (!always && document.activeElement !== box)) return null;
  const before = box.value.slice(0, box.selectionStart);
  const line = open.first + (before.match(/\n/g) || []).length;
  return { line, column: before.length - before.lastIndexOf("\n") - 1 };
}

function putCaret({ line, column }) {
  if (line < open.first || line > open.last) return;
  let at = 0;
  for (let l = open.first; l < line; l++) at = box.value.indexOf("\n", at) + 1;
  const end = box.value.indexOf("\n", at);
  const offset = at + Math.min(column, (end < 0 ? box.value.length : end) - at);
  box.setSelectionRange(offset, offset);
}

// After an input in the box: the script's new bytes (the window's edited
// as script-bytes.js's edit does), and whether a character beyond the file's
// bytes was written as UTF-8.  `text` is the window's new text, the
// box's own unless it is given (a paste too long for the box).
export function edited(text = box.value) {
  const old = open.bytes;
  const { bytes: middle, wide } = Bytes.edit(old.subarray(open.from, open.to), open.text,
    text, open.mode, open.lineEnd);
  open.text = text;
  const bytes = new Uint8Array(open.from + middle.length + old.length - open.to);
  bytes.set(old.subarray(0, open.from));
  bytes.set(middle, open.from);
  bytes.set(old.subarray(open.to), open.from + middle.length);
  const shown = lineCountOf(text);
  open.lines += shown - (open.last - open.first + 1);
  Object.assign(open, { bytes, to: open.from + middle.length, last: open.first + shown - 1,
    starts: null });
  place();
  return { bytes, wide };
}

function lineCountOf(text) {
  let count = 1;
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) count++;
  return count;
}

// On scroll: the window moved when the view comes near its edge.
function scrolled() {
  if (!open) return;
  const top = Math.floor(ui.viewer.scrollTop / rowHeight);
  const bottom = Math.ceil((ui.viewer.scrollTop + ui.viewer.clientHeight) / rowHeight);
  const nearTop = open.first > 0 && top < open.first + MarginLines;
  const nearEnd = open.last < open.lines - 1 && bottom > open.last - MarginLines;
  if (nearTop || nearEnd) moveTo(Math.round((top + bottom) / 2));
}

// The caret put at `line` and `column` of the script, the window moved
// there and the line brought into view, a third from the top.
export function goTo(line, column = 0) {
  const target = Math.max(0, Math.min(line, open.lines - 1));
  ui.viewer.scrollTop = Math.max(0, (target - Math.floor(ui.viewer.clientHeight / rowHeight / 3)) *
    rowHeight);
  moveTo(target);
  open.caret = null;
  box.focus({ preventScroll: true });
  putCaret({ line: target, column });
}

const modifiers = ["Control", "Shift", "Alt", "Meta"];

// Ctrl+Home and Ctrl+End go to the script's ends, not the window's.
function keyDown(event) {
  if (!open || modifiers.includes(event.key)) return;
  if (open.caret) backToCaret();
  if (!(event.ctrlKey || event.metaKey) || event.shiftKey) return;
  if (event.key !== "Home" && event.key !== "End") return;
  event.preventDefault();
  const end = event.key === "End";
  ui.viewer.scrollTop = end ? ui.viewer.scrollHeight : 0;
  moveTo(end ? open.lines : 0);
  open.caret = null;
  const offset = end ? box.value.length : 0;
  box.setSelectionRange(offset, offset);
}

ui.viewer.addEventListener("scroll", scrolled, { passive: true });
box.addEventListener("keydown", keyDown);
box.addEventListener("mousedown", () => { if (open) open.caret = null; });

export function lineCount() { return open.lines; }

export function firstLine() { return open.first; }

export function caretLine() { return caretPlace(true).line; }
