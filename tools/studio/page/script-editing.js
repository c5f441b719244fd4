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
  // The longest script the page holds: the checker's report of one takes
  // many times its size in the worker.
  const MostBytes = 8 * 1024 * 1024;
  // A paste of more than this into a long script's window is put in the
  // script's bytes rather than in the text box, which would hold it all.
  const WindowPasteCharacters = 16 * 1024;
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

  function megabytes(count) { return (count / 1048576).toFixed(1) + " MB"; }

  // True when a script of `size` bytes fits the page; else the notice
  // says why `what` was not done, and nothing changes.
  function fits(size, what) {
    if (size <= MostBytes) return true;
    app.notify(what + " would make a script of " + megabytes(size) + ", and the studio holds " +
      megabytes(MostBytes) + " at the most: nothing was changed. tonescript-check and " +
      "tonescript-render read scripts of any length.");
    return false;
  }

  // A paste the text box would hold badly goes the way Open goes: into the
  // script's bytes, shown through the window when it is long, the caret
  // after it.  Undo takes it back.
  function pasted(event) {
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
    const line = (state.windowed ? app.scriptWindow.firstLine() : 0) + lineCount(caret) - 1;
    const { bytes } = state.windowed ? app.scriptWindow.edited(after) :
      Bytes.edit(state.bytes, state.text, after, state.mode, state.lineEnd);
    if (!fits(bytes.length, "This paste")) return;
    keepForUndo("Paste");
    setScript(bytes, null, { edited: true });
    goToLine(line, caret.length - lineBefore - 1);
    app.setStatus("Pasted " + megabytes(text.length) + "; Undo takes it back");
  }

  function lineCount(text) {
    let count = 1;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) count++;
    return count;
  }

  // The caret put at `line` and `column`, the line in view.
  function goToLine(line, column = 0) {
    if (state.windowed) { app.scriptWindow.goTo(line, column); return; }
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
    return state.windowed ? app.scriptWindow.lineCount() : lineCount(ui.editor.value);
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

  return { setScript, keepForUndo, showUndo, undo, editorEdited, pasted, fits, goToLine,
    convertLineEnds };
};
