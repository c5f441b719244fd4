// The page's state: the script shown and what the page does with it, in
// one object of declared fields.  Every change goes through update(),
// which refuses a field that is not declared here; the object itself
// refuses a change made any other way.  Each module keeps to itself what
// only it uses (its workers, timers, the play's own session).
const initial = {
  // The script: its bytes, how they are read ("utf8" or "bytes"), the
  // kind of its line ends (script-bytes.js), its name.
  bytes: new Uint8Array(0),
  mode: "utf8",
  lineEnd: "crlf",
  name: "",
  // Edited through a window onto it (script-window.js) rather than whole
  // in the text box; the text box's own reading of a whole script.
  windowed: false,
  text: "",
  // Edits not saved; typing since the last Open, link, paste or Convert.
  dirty: false,
  typed: false,
  editedAt: -Infinity,
  // What Undo brings back, the latest last: { bytes, name, dirty, what }.
  undo: [],
  // The checker's report of the script (check-report.js).
  report: null,
  // Whether this browser can play, the play under way, the last one's
  // recording (for the tests).
  canPlay: true,
  play: null,
  lastPlay: null,
  // What the notice says: "" or the kind of its words ("long", "fault").
  notice: "",
};

const current = Object.seal({ ...initial });

export const state = new Proxy(current, {
  set() { throw new TypeError("the studio's state changes through update()"); },
  deleteProperty() { throw new TypeError("the studio's state keeps its fields"); },
});

export function update(changes) {
  for (const field of Object.keys(changes)) {
    if (!(field in initial)) throw new TypeError("the studio's state has no field " + field);
  }
  Object.assign(current, changes);
}
