// The studio page: an editor that keeps a script's exact bytes, the
// checker's explanation of each line and its picture of one pass, the render
// to WAV (the same as tonescript-render) and the play through an audio
// worklet (player-worklet.js).  The core runs in two workers
// (studio-worker.js): one checks and renders, the other plays.  Each part
// of the page is a module of its own; this one wires the controls, starts
// the workers and opens the first script.
import * as checking from "./check-view.js";
import { detailOf } from "./editor-view.js";
import { wireGallery } from "./gallery.js";
import { wireMenu } from "./more-menu.js";
import { notify, ui } from "./page-ui.js";
import { pictureShown } from "./picture-view.js";
import * as playing from "./play-control.js";
import { downloadWav, render, wavFile } from "./render-wav.js";
import * as Bytes from "./script-bytes.js";
import * as editing from "./script-editing.js";
import * as files from "./script-files.js";
import * as keeping from "./script-keeping.js";
import { state, update } from "./studio-state.js";
import { startWorkers } from "./studio-workers.js";

const DefaultScript =
  "TONE 880 25\r\nTONE 660 25\r\nTONE 880 25\r\nTONE 660 25\r\nWAIT 50\r\n" +
  "TONE 440 50\r\nTONE 65976 25\r\nWAIT 100\r\n";

// What the browser tests drive.
const studio = {
  recordPlays: false,
  ready: null,
  setScript: (bytes, name) => editing.setScript(Uint8Array.from(bytes), name),
  importMelody: (bytes, name) => files.importMelody(Uint8Array.from(bytes), name),
  bytes: () => Array.from(state.bytes),
  report: () => state.report,
  checked: () => nextEvent("studio-checked"),
  pictured: () => pictureShown(),
  render: (request) => render(request).then((r) => ({ ...r, samples: r.samples || new Int16Array(0) })),
  wavFile,
  play: (options) => playing.startPlay(options).then(() => true),
  stop: playing.stopPlay,
  stopNow: playing.stopNow,
  playing: () => state.play !== null,
  lastPlay: () => state.lastPlay,
};

const play = () => playing.startPlay({ record: studio.recordPlays });

const shortcuts = {
  "Enter": play, ".": playing.stopNow, "s": files.save, "o": () => ui.open.click(),
};

function onKey(event) {
  const ctrl = event.ctrlKey || event.metaKey;
  if (event.key === "Escape" && state.play) { event.preventDefault(); playing.stopPlay(); return; }
  if (event.key === "F8" && !ctrl && !event.altKey) {
    event.preventDefault(); checking.goToWarning(event.shiftKey); return;
  }
  // Ctrl+Z is the editor's own while it has typing to take back.
  if (ctrl && event.key === "z" && !event.shiftKey && state.undo.length && !state.typed) {
    event.preventDefault(); editing.undo(); return;
  }
  if (!ctrl || event.altKey || !shortcuts[event.key]) return;
  event.preventDefault();
  shortcuts[event.key]();
}

// A row tapped or clicked: the whole of what the checker says of it.
function wireDetail() {
  for (const kind of ["keyup", "click", "focus"]) ui.editor.addEventListener(kind, checking.showDetail);
  ui.explanation.addEventListener("click", (event) => {
    const row = event.target.closest("[data-display-line]");
    if (row) ui.detail.textContent = detailOf(+row.dataset.displayLine);
  });
}

function wire() {
  ui.editor.addEventListener("input", editing.editorEdited);
  ui.editor.addEventListener("paste", editing.pasted);
  wireDetail();
  ui.convert.addEventListener("click", editing.convertLineEnds);
  ui.nextWarning.addEventListener("click", () => checking.goToWarning());
  ui.undo.addEventListener("click", editing.undo);
  ui.play.addEventListener("click", play);
  ui.stop.addEventListener("click", playing.stopNow);
  ui.share.addEventListener("click", keeping.share);
  ui.download.addEventListener("click", downloadWav);
  files.wireFiles();
  wireGallery();
  wireMenu();
  window.addEventListener("hashchange", () => keeping.openLink());
  document.addEventListener("keydown", onKey);
  keeping.guardLeaving();
}

// The script kept from the last visit, else the default one; then the
// link's, over it, which Undo takes back.  The unsaved edits kept come
// back to the undo list.
async function openFirstScript(defaultName) {
  const { shown, kept } = keeping.keptScripts();
  editing.setUndo(kept);
  if (shown) editing.setScript(shown.bytes, shown.name, { edited: shown.dirty });
  else editing.setScript(Bytes.encode(DefaultScript, "utf8").bytes, defaultName);
  const edited = state.dirty && state.name;
  if (await keeping.openLink({ keepShown: !!shown }) && edited && state.undo.length &&
    !state.dirty) {
    notify("Your unsaved edit of " + edited + " is kept: Undo brings it back.");
  }
}

async function start() {
  wire();
  update({ canPlay: typeof AudioWorkletNode !== "undefined" });
  if (!state.canPlay) {
    notify("This browser has no AudioWorklet, so the studio can't play here; Render and Download WAV still work.");
  }
  playing.showPlaying(false);
  await openFirstScript(await startWorkers());
  await studio.checked();
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("service-worker.js").catch(() => {});
  }
}

function nextEvent(name) {
  return new Promise((resolve) => document.addEventListener(name, resolve, { once: true }));
}

window.studio = studio;
studio.ready = start();
