// The checker's report shown: asked for after each edit (the worker makes
// only the latest), then the rows, the summary, the detail of the line under
// the caret and the picture.  A big picture waits for a pause in typing,
// so that each key does not start it again.
import * as view from "./editor-view.js";
import { setStatus, ui } from "./page-ui.js";
import * as picture from "./picture-view.js";
import { goToLine } from "./script-editing.js";
import * as scriptWindow from "./script-window.js";
import { state, update } from "./studio-state.js";
import { toAnalysis } from "./studio-workers.js";

const BigPictureBytes = 256 * 1024;
const TypingPauseMs = 1000;
let lastCheck = 0; // the id of the check asked for last
let pictureTimer = 0;

export function check() {
  toAnalysis({ kind: "check", id: ++lastCheck });
}

export function checked(report) {
  if (report.id !== lastCheck) return; // overtaken by an edit
  update({ report });
  view.setReport(report);
  view.draw();
  ui.summary.textContent = report.summaryText;
  clearTimeout(pictureTimer);
  const sinceEdit = performance.now() - state.editedAt;
  if (report.pictureBytes > BigPictureBytes && sinceEdit < TypingPauseMs) {
    pictureTimer = setTimeout(() => showPicture(report), TypingPauseMs - sinceEdit);
  } else {
    showPicture(report);
  }
  showDetail();
  showWarningCount(report.warnedLines.length);
  document.dispatchEvent(new CustomEvent("studio-checked"));
}

function showPicture(report) {
  if (report === state.report) picture.showPicture(report);
}

function caretLine() {
  if (state.windowed) return scriptWindow.caretLine();
  const text = ui.editor.value;
  const caret = ui.editor.selectionStart;
  let line = 0;
  for (let at = text.indexOf("\n"); at >= 0 && at < caret; at = text.indexOf("\n", at + 1)) line++;
  return line;
}

export function showDetail() {
  ui.detail.textContent = view.detailOf(caretLine());
}

function showWarningCount(count) {
  ui.nextWarning.disabled = count === 0;
  ui.nextWarning.textContent = count === 0 ? "No warnings" :
    "Next warning (" + count + (count === 1 ? " line)" : " lines)");
}

// The caret taken to the next line with a warning after its own (or
// the one before, `back`), round the script's end.
export function goToWarning(back = false) {
  const warned = state.report && state.report.warnedLines;
  if (!warned || !warned.length) return;
  const line = caretLine();
  let low = 0, high = warned.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (warned[mid] <= line) low = mid + 1; else high = mid;
  }
  // `low`: the first warned line after the caret's.
  const at = back ? (warned[low - 1] === line ? low - 2 : low - 1) : low;
  const index = (at + warned.length) % warned.length;
  goToLine(warned[index]);
  showDetail();
  setStatus("Warning " + (index + 1) + " of " + warned.length + ": line " +
    (warned[index] + 1));
}
