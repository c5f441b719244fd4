// While a script plays, a strip at the foot of the screen says which line
// is playing and shows the pass in small, pitch over time, with the
// playhead: in view wherever the page is scrolled, as the picture itself
// may not be.
import { playingText } from "./editor-view.js";
import { ui } from "./page-ui.js";
import { state } from "./studio-state.js";

let drawnFor = null; // the report whose pass the strip shows

// Each line that takes time, a bar at its pitch on a scale of octaves.
function drawStrip(report) {
  drawnFor = report;
  const canvas = ui.strip;
  const width = canvas.clientWidth, height = canvas.clientHeight;
  canvas.width = Math.max(1, Math.round(width * devicePixelRatio));
  canvas.height = Math.max(1, Math.round(height * devicePixelRatio));
  const context = canvas.getContext("2d");
  context.setTransform(devicePixelRatio, 0, 0, devicePixelRatio, 0, 0);
  context.clearRect(0, 0, width, height);
  const { starts, rows, passMs } = report.timeline;
  if (!passMs) return;
  let low = Infinity, high = -Infinity;
  for (const row of rows) {
    const pitch = report.pitches[row];
    if (pitch > 0) { low = Math.min(low, Math.log2(pitch)); high = Math.max(high, Math.log2(pitch)); }
  }
  const span = Math.max(high - low, 1);
  context.fillStyle = getComputedStyle(canvas).color;
  for (let n = 0; n < rows.length; n++) {
    const pitch = report.pitches[rows[n]];
    if (!(pitch > 0)) continue;
    const x = starts[n] / passMs * width;
    const end = (n + 1 < rows.length ? starts[n + 1] : passMs) / passMs * width;
    const y = (1 - (Math.log2(pitch) - low) / span) * (height - 4);
    context.fillRect(x, y, Math.max(1, end - x), 3);
  }
}

export function showStrip(displayLine, record, ms, passMs) {
  if (ui.nowPlaying.hidden) {
    ui.nowPlaying.hidden = false;
    document.body.classList.add("playing");
  }
  if (drawnFor !== state.report) drawStrip(state.report);
  ui.playingLine.textContent = playingText(record);
  ui.stripHead.style.left = (ms / passMs * 100) + "%";
}

export function hideStrip() {
  ui.nowPlaying.hidden = true;
  document.body.classList.remove("playing");
}
