// The checker's picture of one pass, with the playhead over it.  A picture
// of a long script holds tens of thousands of elements: drawn, or taken
// away, at once it would hold the page for a third of a second.  So it is
// drawn a part per frame, in the order of its file (the worker cut it where
// its elements start), over the picture it replaces, which is taken away in
// a frame of its own once the new one is whole; the page answers between.
import * as PackedTexts from "./packed-texts.js";
import { ui } from "./page-ui.js";

// A picture this small is taken away at once.
const SmallElements = 4000;
const canvas = document.createElement("div");
canvas.className = "canvas";
ui.picture.append(canvas);
let current = null; // the picture's svg element
let retired = []; // pictures replaced, still to be taken away
let drawing = null; // the frame to come, while there is work
let shown = Promise.resolve(); // kept when the picture is drawn whole
let rewindX = null; // of the picture shown, in its own units

// The picture's time axis runs from its plot's left edge to the rewind's
// mark at the pass's length.
const playhead = document.createElement("div");
playhead.className = "playhead";
playhead.hidden = true;
playhead.setAttribute("aria-hidden", "true");
canvas.append(playhead);
const message = document.createElement("p");
message.className = "left-out";
message.hidden = true;
canvas.append(message);

// `report.pictureParts`: the SVG's opening tag, then its elements in
// parts (packed-texts.js), or null for a picture too big for the page.
// The promise is kept when the whole picture is shown, or when a newer
// one takes its place.
export function showPicture(report) {
  if (drawing) drawing.cancel();
  retire();
  const parts = report.pictureParts;
  message.hidden = !!parts;
  message.textContent = parts ? "" : "The picture of a script this long is left out " +
    "here: tonescript-check --svg draws it.";
  canvas.style.aspectRatio = "";
  const count = parts ? PackedTexts.count(parts) : 0;
  if (count) startPicture(parts);
  shown = work(parts, Math.min(2, count), count);
  return shown;
}

// The opening tag and the first part, at once: the heading, the grid and
// the rewind's mark.
function startPicture(parts) {
  playhead.insertAdjacentHTML("beforebegin", PackedTexts.text(parts, 0) + "</svg>");
  current = playhead.previousElementSibling;
  const box = current.viewBox.baseVal;
  canvas.style.aspectRatio = box.width + " / " + box.height;
  current.insertAdjacentHTML("beforeend", PackedTexts.text(parts, 1));
  findRewind(current);
}

// The picture shown becomes one to take away, a small one at once.
// Each picture's white ground hides the ones under it.
function retire() {
  rewindX = null;
  if (current) retired.push(current);
  current = null;
  retired = retired.filter((svg) => {
    if (svg.childElementCount > SmallElements) return true;
    svg.remove();
    return false;
  });
}

// A frame's work: the next part drawn, or once they all are, the
// pictures replaced taken away.
// Parts `next` to `count` are still to draw.
function work(parts, next, count) {
  return new Promise((resolve) => {
    let frame = 0;
    const step = () => {
      if (next < count) current.insertAdjacentHTML("beforeend", PackedTexts.text(parts, next++));
      else clearRetired();
      if (next < count || retired.length) frame = requestAnimationFrame(step);
      else { drawing = null; resolve(); }
    };
    drawing = { cancel() { cancelAnimationFrame(frame); drawing = null; resolve(); } };
    if (next < count || retired.length) frame = requestAnimationFrame(step);
    else drawing.cancel();
  });
}

function clearRetired() {
  for (const svg of retired) svg.remove();
  retired = [];
}

// The rewind's mark: "rewind: the next pass", 4 units right of its line.
function findRewind(svg) {
  for (const text of svg.querySelectorAll("text")) {
    if (text.textContent.startsWith("rewind")) {
      rewindX = +text.getAttribute("x") - 4;
      return;
    }
  }
}

export function movePlayhead(ms, passMs) {
  if (!current || rewindX === null) { playhead.hidden = true; return; }
  const width = current.viewBox.baseVal.width;
  const left = 64;
  const x = left + ms / passMs * (rewindX - left);
  playhead.style.left = (x / width * 100) + "%";
  playhead.hidden = false;
}

export function hidePlayhead() { playhead.hidden = true; }

// Kept when the picture shown is whole.
export function pictureShown() { return shown; }
