// The page's elements, found once, and the two places where it speaks:
// the status line, and the notice for what must not be missed.
import { state, update } from "./studio-state.js";

const $ = (id) => document.getElementById(id);

export const ui = {
  play: $("play"), stop: $("stop"), open: $("open"), picker: $("file-picker"),
  import: $("import"), importPicker: $("import-picker"),
  save: $("save"), share: $("share"), download: $("download"), undo: $("undo"),
  examples: $("examples"), gallery: $("gallery"), galleryList: $("gallery-list"),
  toolbar: $("toolbar"), more: $("more"), moreActions: $("more-actions"),
  nowPlaying: $("now-playing"), playingLine: $("playing-line"), strip: $("strip"),
  stripHead: $("strip-head"), length: $("length"), rate: $("rate"),
  fileName: $("file-name"), lineEnds: $("line-ends"), convert: $("convert"),
  nextWarning: $("next-warning"),
  status: $("status"), notice: $("notice"), editor: $("script"), viewer: $("viewer"),
  gutter: $("gutter"), explanation: $("explanation"), detail: $("line-detail"),
  dropZone: $("drop-zone"), picture: $("picture"), summary: $("summary"),
};

export function setStatus(text) { ui.status.textContent = text; }

// `kind` names what the words are about, so that they can be taken back
// when it no longer holds (clearNotice).
export function notify(text, kind = "fault") {
  ui.notice.textContent = text;
  ui.notice.hidden = !text;
  update({ notice: text ? kind : "" });
}

export function clearNotice(kind) {
  if (state.notice === kind) notify("");
}
