// Scripts in and out as files: Open (the picker or a drop), an example,
// Import of a melody, Save, and the downloads of Save and Download WAV.
import { notify, setStatus, ui } from "./page-ui.js";
import * as Bytes from "./script-bytes.js";
import { fits, keepForUndo, setScript } from "./script-editing.js";
import { state, update } from "./studio-state.js";
import { ask } from "./studio-workers.js";

async function openFile(file) {
  if (!fits(file.size, "Opening " + file.name)) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  keepForUndo("Open");
  setScript(bytes, file.name);
  setStatus("Opened " + file.name + ", " + bytes.length + " bytes");
  const unlike = unlikeScript(bytes);
  if (unlike) {
    notify(file.name + " does not look like a tone script (" + unlike + "). It is shown " +
      "as the player reads it, every byte kept; Undo goes back.");
  }
}

// Why a file does not look like a tone script, from its start, or "".
function unlikeScript(bytes) {
  const start = bytes.subarray(0, 65536);
  let controls = 0;
  for (const byte of start) {
    if (byte === 0) return "it holds NUL bytes, as a binary file does";
    if (byte < 32 && byte !== 9 && byte !== 10 && byte !== 13 && byte !== 26) controls++;
  }
  if (controls > start.length / 20) return "it holds many control characters";
  const text = Bytes.textOf(start, "bytes");
  if (start.length && !/(^|[\r\n])\s*(TONE|WAIT)/i.test(text)) return "no line is a TONE or WAIT";
  return "";
}

export async function openExample(name) {
  try {
    const response = await fetch("examples/" + name);
    if (!response.ok) throw new Error(response.statusText);
    const bytes = new Uint8Array(await response.arrayBuffer());
    keepForUndo("Open");
    setScript(bytes, name);
    setStatus("Opened the example " + name);
  } catch (failure) {
    notify("The example " + name + " could not be fetched: " + failure.message);
  }
}

// A MIDI file or a ringtone made a script by tonescript-import's code
// (in the worker); a file it refuses leaves the script as it was.
export async function importMelody(bytes, name) {
  const report = await ask({ kind: "import", bytes });
  if (report.error) {
    setStatus("Not imported: " + name + ": " + report.error);
    return report;
  }
  keepForUndo("Import");
  setScript(Bytes.encode(report.script, "utf8").bytes, name.replace(/\.[^.]*$/, "") + ".ra");
  setStatus("Imported " + name + ": " + report.notes + " notes" +
    report.warnings.map((warning) => "; " + warning).join(""));
  return report;
}

export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

export function save() {
  download(state.bytes, state.name, "application/octet-stream");
  update({ dirty: false });
}

// A file picker's file, handed on once; the picker is emptied so that
// the same file can be picked again.
function onPick(picker, use) {
  picker.addEventListener("change", () => {
    const file = picker.files[0];
    picker.value = "";
    if (file) use(file);
  });
}

function wireDrop() {
  const zone = ui.dropZone;
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("dragging");
  });
  zone.addEventListener("dragleave", () => zone.classList.remove("dragging"));
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("dragging");
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
}

export function wireFiles() {
  ui.open.addEventListener("click", () => ui.picker.click());
  onPick(ui.picker, openFile);
  ui.import.addEventListener("click", () => ui.importPicker.click());
  onPick(ui.importPicker, async (file) =>
    importMelody(new Uint8Array(await file.arrayBuffer()), file.name));
  ui.save.addEventListener("click", save);
  wireDrop();
}
