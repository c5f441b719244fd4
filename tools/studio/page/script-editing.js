// The script edited: its bytes set from a file, a link or the editor's
// text, its line ends shown and converted, and Undo across Convert, Open and
// Import.  Each change is handed to the workers, checked (after a pause in
// typing) and kept.
"use strict";

window.StudioParts = window.StudioParts || {};

window.StudioParts.editing = function (app) {
  const CheckDelayMs = 150;
  const KeepDelayMs = 400;
  // A script longer than this is edited through a window onto it
  // (script-window.js): the browser's text box takes a tenth of a second to
  // lay out a megabyte, at every key.
  const WholeBytes = 256 * 1024;
  const UndoDepth = 20;
  const { ui, state, view, Bytes } = app;

  function setScript(bytes, name, { edited = false } = {}) {
    state.bytes = bytes;
    if (name) state.name = name;
    const { text, mode } = Bytes.decode(bytes);
    state.mode = mode;
    state.lineEnd = Bytes.lineEndsOf(bytes);
    state.windowed = bytes.length > WholeBytes;
    app.scriptWindow.show(state.windowed ? bytes : null, mode, state.lineEnd);
    if (!state.windowed) {
      ui.editor.value = Bytes.displayText(text);
      state.text = ui.editor.value; // the text box's own reading of it
    }
    view.showWindowed(state.windowed);
    if (state.windowed) {
      app.notify("This script is " + (bytes.length / 1048576).toFixed(1) + " MB: the editor " +
        "holds the lines around those on screen, and Select all selects those. " +
        "Its edits are not kept in this browser: Save them.");
    } else if (ui.notice.textContent.startsWith("This script is")) {
      app.notify("");
    }
    ui.fileName.textContent = state.name;
    state.dirty = edited;
    state.typed = false;
    scriptChanged(true);
  }

  // The state before Convert, Open, a link, an example or an import, for
  // Undo; what is typed afterwards leaves it there.
  function keepForUndo(what) {
    state.undo.push({ bytes: state.bytes, name: state.name, dirty: state.dirty, what });
    if (state.undo.length > UndoDepth) state.undo.shift();
    showUndo();
  }

  function showUndo() {
    const last = state.undo[state.undo.length - 1];
    ui.undo.disabled = !last;
    ui.undo.textContent = last ? "Undo " + last.what : "Undo";
  }

  // Typing since the last Open or Convert is not thrown away unasked.
  function undo() {
    const last = state.undo[state.undo.length - 1];
    if (!last) return;
    if (state.typed && state.dirty && !confirm("Undo " + last.what + "? What you typed since " +
      "is not saved and would be lost.")) return;
    state.undo.pop();
    setScript(last.bytes, last.name, { edited: last.dirty });
    showUndo();
    app.setStatus("Undone: " + last.what);
  }

  function editorEdited() {
    const { bytes, wide } = state.windowed ? app.scriptWindow.edited() :
      Bytes.edit(state.bytes, state.text, ui.editor.value, state.mode, state.lineEnd);
    state.text = ui.editor.value;
    if (wide) app.setStatus("This file is shown byte for byte: a character beyond them is written as UTF-8");
    state.bytes = bytes;
    state.lineEnd = Bytes.lineEndsOf(bytes);
    state.dirty = true;
    state.editedAt = performance.now();
    // Typed text is the editor's own undo's to take back (Ctrl+Z).
    state.typed = true;
    scriptChanged(false);
  }

  function convertLineEnds() {
    keepForUndo("Convert");
    setScript(Bytes.toCrlf(state.bytes), null, { edited: true });
    app.setStatus("Line ends converted to CR LF");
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
    if (state.windowed) return app.scriptWindow.lineCount();
    let count = 1;
    const text = ui.editor.value;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) count++;
    return count;
  }

  function scriptChanged(now) {
    showLineEnds();
    view.setLineCount(displayLineCount());
    const message = { kind: "script", bytes: state.bytes, name: state.name };
    if (state.analysis) state.analysis.postMessage(message);
    if (state.player && state.play) state.player.postMessage(message);
    clearTimeout(state.checkTimer);
    if (now) app.check(); else state.checkTimer = setTimeout(app.check, CheckDelayMs);
    clearTimeout(state.keepTimer);
    state.keepTimer = setTimeout(app.keepScript, now ? 0 : KeepDelayMs);
  }

  return { setScript, keepForUndo, showUndo, undo, editorEdited, convertLineEnds };
};
