// Download WAV: the script rendered in the analysis worker, as
// tonescript-render renders it, and written in its file's layout.
import { notify, setStatus, ui } from "./page-ui.js";
import { download } from "./script-files.js";
import { state } from "./studio-state.js";
import { ask } from "./studio-workers.js";

export function render({ rate = 48000, seconds = 0, passes = 0 } = {}) {
  return ask({ kind: "render", rate, seconds, passes });
}

// 16-bit PCM, mono: the layout of tonescript-render's files.
export function wavFile(samples, rate) {
  const data = samples.length * 2;
  const view = new DataView(new ArrayBuffer(44 + data));
  const text = (at, s) => { for (let i = 0; i < 4; i++) view.setUint8(at + i, s.charCodeAt(i)); };
  text(0, "RIFF"); view.setUint32(4, 36 + data, true); text(8, "WAVE");
  text(12, "fmt "); view.setUint32(16, 16, true); view.setUint16(20, 1, true);
  view.setUint16(22, 1, true); view.setUint32(24, rate, true);
  view.setUint32(28, rate * 2, true); view.setUint16(32, 2, true);
  view.setUint16(34, 16, true); text(36, "data"); view.setUint32(40, data, true);
  new Int16Array(view.buffer, 44, samples.length).set(samples);
  return new Uint8Array(view.buffer);
}

function lengthChoice() {
  const [kind, value] = ui.length.value.split(":");
  return kind === "passes" ? { passes: +value } : { seconds: +value };
}

export async function downloadWav() {
  const rate = +ui.rate.value;
  ui.download.disabled = true;
  setStatus("Rendering…");
  try {
    const result = await render({ rate, ...lengthChoice() });
    if (result.error) { notify("Render failed: " + result.error); setStatus(""); return; }
    download(wavFile(result.samples, rate), state.name.replace(/\.[^.]*$/, "") + ".wav",
      "audio/wav");
    setStatus("WAV: " + (result.samples.length / rate).toFixed(2) + " s at " + rate + " Hz");
    notify(result.note || "");
  } finally {
    ui.download.disabled = false;
  }
}
