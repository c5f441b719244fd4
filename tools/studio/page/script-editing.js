// The script edited: its bytes set from a file, a link or the editor's
// text, its line ends shown and converted, and Undo across Convert, Open and
// Import.  Each change is handed to the workers, checked (after a pause in
// typing) and kept.
import { check } from "./check-view.js";
import * as view from "./editor-view.js";
import { clearNotice, notify, setStatus, ui } from "./page-ui.js";
import * as Bytes from "./script-bytes.js";
import { keepScript } from "./script-keeping.js";
import * as scriptWindow from "./script-window.js";
import { state, update } from "./studio-state.js";
import { toAnalysis, toPlayer } from "./studio-workers.js";

const CheckDelayMs = 150;
const KeepDelayMs = 400;
// A script longer than this is edited through a window onto it
// (script-window.js): the browser's text box takes a tenth of a second to
// lay out a megabyte, at every key.
const WholeBytes = 256 * 1024;
// The longest script the page holds: the checker's report of one takes
// many times its size in the worker.
const MostBytes = 8 * 1024 * 1024;
// A paste of more than this into a long script's window is put in the
// script's bytes rather than in the text box, which would hold it all.
const WindowPasteCharacters = 16 * 1024;
const UndoDepth = 20;
let checkTimer = 0;
let keepTimer = 0;

export function setScript(bytes, name, { edited = false } = {}) {
  const { text, mode } = Bytes.decode(bytes);
  const windowed = bytes.length > WholeBytes;
  update({ bytes, name: name || state.name, mode, lineEnd: Bytes.lineEndsOf(bytes), windowed,
    dirty: edited, typed: false });
  scriptWindow.show(windowed ? bytes : null, mode, state.lineEnd);
  if (!windowed) {
    ui.editor.value = Bytes.displayText(text);
    update({ text: ui.editor.value }); // the text box's own reading of it
  }
  view.showWindowed(windowed);
  if (windowed) {
    notify("This script is " + megabytes(bytes.length) + ": the editor " +
      "holds the lines around those on screen, and Select all selects those. " +
      "Its edits are not kept in this browser: Save them.", "long");
  } else {
    clearNotice("long");
  }
  ui.fileName.textContent = state.name;
  scriptChanged(true);
}

// The state before Convert, Open, a link, an example or an import, for
// Undo; what is typed afterwards leaves it there.
export function keepForUndo(what) {
  const entry = { bytes: state.bytes, name: state.name, dirty: state.dirty, what };
  update({ undo: [...state.undo, entry].slice(-UndoDepth) });
  showUndo();
}

// The undo list a visit before left (script-keeping.js).
export function setUndo(entries) {
  update({ undo: entries.slice(-UndoDepth) });
  showUndo();
}

export function showUndo() {
  const last = state.undo[state.undo.length - 1];
  ui.undo.disabled = !last;
  ui.undo.textContent = last ? "Undo " + last.what : "Undo";
}

// Typing since the last Open or Convert is not thrown away unasked.
export function undo() {
  const last = state.undo[state.undo.length - 1];
  if (!last) return;
  if (state.typed && state.dirty && !confirm("Undo " + last.what + "? What you typed since " +
    "is not saved and would be lost.")) return;
  update({ undo: state.undo.slice(0, -1) });
  setScript(last.bytes, last.name, { edited: last.dirty });
  showUndo();
  setStatus("Undone: " + last.what);
}

export function editorEdited() {
  const { bytes, wide } = state.windowed ? scriptWindow.edited() :
    Bytes.edit(state.bytes, state.text, ui.editor.value, state.mode, state.lineEnd);
  if (wide) setStatus("This file is shown byte for byte: a character beyond them is written as UTF-8");
  // Typed text is the editor's own undo's to take back (Ctrl+Z).
  update({ bytes, text: ui.editor.value, lineEnd: Bytes.lineEndsOf(bytes), dirty: true,
    typed: true, editedAt: performance.now() });
  scriptChanged(false);
}

function megabytes(count) { return (count / 1048576).toFixed(1) + " MB"; }

// True when a script of `size` bytes fits the page; else the notice
// says why `what` was not done, and nothing changes.
export function fits(size, what) {
  if (size <= MostBytes) return true;
  notify(what + " would make a script of " + megabytes(size) + ", and the studio holds " +
    megabytes(MostBytes) + " at the most: nothing was changed. tonescript-check and " +
    "tonescript-render read scripts of any length.");
  return false;
}

// A paste the text box would hold badly goes the way Open goes: into the
// script's bytes, shown through the window when it is long, the caret
// after it.  Undo takes it back.
export function pasted(event) {
  const text = event.clipboardData && event.clipboardData.getData("text/plain");
  if (!text) return;
  const box = ui.editor;
  const result = box.value.length - (box.selectionEnd - box.selectionStart) + text.length;
  const long = state.windowed ? text.length > WindowPasteCharacters : result > WholeBytes;
  if (!long) return;
  event.preventDefault();
  if (!fits(state.bytes.length + text.length, "This paste")) return;
  const typed = Bytes.displayText(text);
  const after = box.value.slice(0, box.selectionStart) + typed + box.value.slice(box.selectionEnd);
  const caret = box.value.slice(0, box.selectionStart) + typed;
  const lineBefore = caret.lastIndexOf("\n");
  const line = (state.windowed ? scriptWindow.firstLine() : 0) + lineCount(caret) - 1;
  const { bytes } = state.windowed ? scriptWindow.edited(after) :
    Bytes.edit(state.bytes, state.text, after, state.mode, state.lineEnd);
  if (!fits(bytes.length, "This paste")) return;
  keepForUndo("Paste");
  setScript(bytes, null, { edited: true });
  goToLine(line, caret.length - lineBefore - 1);
  setStatus("Pasted " + megabytes(text.length) + "; Undo takes it back");
}

function lineCount(text) {
  let count = 1;
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) count++;
  return count;
}

// The caret put at `line` and `column`, the line in view.
export function goToLine(line, column = 0) {
  if (state.windowed) { scriptWindow.goTo(line, column); return; }
  const box = ui.editor;
  const text = box.value;
  let at = 0;
  for (let l = 0; l < line && at >= 0; l++) at = text.indexOf("\n", at) + 1 || -1;
  if (at < 0) at = text.length;
  const end = text.indexOf("\n", at);
  const offset = at + Math.min(column, (end < 0 ? text.length : end) - at);
  box.focus({ preventScroll: true });
  box.setSelectionRange(offset, offset);
  box.scrollTop = Math.max(0, (line - Math.floor(box.clientHeight / view.rowHeight() / 3)) *
    view.rowHeight());
}

export function convertLineEnds() {
  keepForUndo("Convert");
  setScript(Bytes.toCrlf(state.bytes), null, { edited: true });
  setStatus("Line ends converted to CR LF");
}

const lineEndLabels = {
  crlf: ["CR LF", false], none: ["one line, no line end", false],
  cr: ["CR alone: read as lines", false],
  lf: ["LF alone: the player reads one long line", true],
  "mixed-lf": ["mixed line ends, LF alone among them", true],
  mixed: ["mixed CR LF and CR", false],
};

function showLineEnds() {
  const [label, bad] = lineEndLabels[state.lineEnd];
  ui.lineEnds.textContent = label;
  ui.lineEnds.classList.toggle("bad", bad);
  ui.convert.hidden = state.lineEnd === "crlf" || state.lineEnd === "none";
}

function displayLineCount() {
  return state.windowed ? scriptWindow.lineCount() : lineCount(ui.editor.value);
}

function scriptChanged(now) {
  showLineEnds();
  view.setLineCount(displayLineCount());
  const message = { kind: "script", bytes: state.bytes, name: state.name };
  toAnalysis(message);
  if (state.play) toPlayer(message);
  clearTimeout(checkTimer);
  if (now) check(); else checkTimer = setTimeout(check, CheckDelayMs);
  clearTimeout(keepTimer);
  keepTimer = setTimeout(keepScript, now ? 0 : KeepDelayMs);
}
