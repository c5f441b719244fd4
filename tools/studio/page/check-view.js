// The checker's report shown: asked for after each edit (the worker makes
// only the latest), then the rows, the summary, the detail of the line under
// the caret and the picture.  A big picture waits for a pause in typing,
// so that each key does not start it again.
"use strict";

window.StudioParts = window.StudioParts || {};

window.StudioParts.checking = function (app) {
  const BigPictureBytes = 256 * 1024;
  const TypingPauseMs = 1000;
  const { ui, state, view } = app;

  function check() {
    if (!state.analysis) return;
    state.analysis.postMessage({ kind: "check", id: ++state.checkId });
  }

  function checked(report) {
    if (report.id !== state.checkId) return; // overtaken by an edit
    state.report = report;
    view.setReport(report);
    view.draw();
    ui.summary.textContent = report.summaryText;
    clearTimeout(state.pictureTimer);
    const sinceEdit = performance.now() - state.editedAt;
    if (report.pictureBytes > BigPictureBytes && sinceEdit < TypingPauseMs) {
      state.pictureTimer = setTimeout(() => showPicture(report), TypingPauseMs - sinceEdit);
    } else {
      showPicture(report);
    }
    showDetail();
    showWarningCount(report.warnedLines.length);
    document.dispatchEvent(new CustomEvent("studio-checked"));
  }

  function showPicture(report) {
    if (report === state.report) app.showPicture(report);
  }

  function caretLine() {
    if (state.windowed) return app.scriptWindow.caretLine();
    const text = ui.editor.value;
    const caret = ui.editor.selectionStart;
    let line = 0;
    for (let at = text.indexOf("\n"); at >= 0 && at < caret; at = text.indexOf("\n", at + 1)) line++;
    return line;
  }

  function showDetail() {
    ui.detail.textContent = view.detailOf(caretLine());
  }

  function showWarningCount(count) {
    ui.nextWarning.disabled = count === 0;
    ui.nextWarning.textContent = count === 0 ? "No warnings" :
      "Next warning (" + count + (count === 1 ? " line)" : " lines)");
  }

  // The caret taken to the next line with a warning after its own (or
  // the one before, `back`), round the script's end.
  function goToWarning(back = false) {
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
    app.goToLine(warned[index]);
    showDetail();
    app.setStatus("Warning " + (index + 1) + " of " + warned.length + ": line " +
      (warned[index] + 1));
  }

  return { check, checked, showDetail, goToWarning };
};
