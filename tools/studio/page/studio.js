// The studio page: an editor that keeps a script's exact bytes, the
// checker's explanation of each line and its picture of one pass, the render
// to WAV (the same as tonescript-render) and the play through an audio
// worklet (player-worklet.js).  The core runs in two workers
// (studio-worker.js): one checks and renders, the other plays.  Each part
// of the page is a file of its own (window.StudioParts); this one puts them
// together, wires the controls and starts the workers.
"use strict";

(function () {
  const DefaultScript =
    "TONE 880 25\r\nTONE 660 25\r\nTONE 880 25\r\nTONE 660 25\r\nWAIT 50\r\n" +
    "TONE 440 50\r\nTONE 65976 25\r\nWAIT 100\r\n";
  const ServeCommand = "python3 -m http.server -d build-web/web";

  const $ = (id) => document.getElementById(id);
  const ui = {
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

  const state = {
    bytes: new Uint8Array(0), name: "", mode: "utf8", lineEnd: "crlf",
    report: null, checkId: 0, requestId: 0, requests: new Map(),
    analysis: null, player: null, toneModule: null, canPlay: true,
    play: null, checkTimer: 0, pictureTimer: 0, editedAt: -Infinity, keepTimer: 0, dirty: false,
    typed: false, undo: [],
    lastPlay: null,
  };

  // Every part sees the others' functions here, called by name at the
  // time of the call.
  const app = {
    ui, state, view: window.EditorView(ui), Bytes: window.ScriptBytes,
    scriptWindow: window.ScriptWindow(ui, window.ScriptBytes),
    setStatus(text) { ui.status.textContent = text; },
    notify(text) { ui.notice.textContent = text; ui.notice.hidden = !text; },
  };
  for (const part of ["workers", "editing", "checking", "picture", "rendering",
    "strip", "playing", "files", "keeping", "gallery", "moreMenu"]) {
    Object.assign(app, window.StudioParts[part](app));
  }

  const shortcuts = {
    "Enter": () => app.startPlay({ record: studio.recordPlays }),
    ".": app.stopNow, "s": app.save, "o": () => ui.open.click(),
  };

  function onKey(event) {
    const ctrl = event.ctrlKey || event.metaKey;
    if (event.key === "Escape" && state.play) { event.preventDefault(); app.stopPlay(); return; }
    if (event.key === "F8" && !ctrl && !event.altKey) {
      event.preventDefault(); app.goToWarning(event.shiftKey); return;
    }
    // Ctrl+Z is the editor's own while it has typing to take back.
    if (ctrl && event.key === "z" && !event.shiftKey && state.undo.length && !state.typed) {
      event.preventDefault(); app.undo(); return;
    }
    if (!ctrl || event.altKey || !shortcuts[event.key]) return;
    event.preventDefault();
    shortcuts[event.key]();
  }

  // A row tapped or clicked: the whole of what the checker says of it.
  function wireDetail() {
    for (const kind of ["keyup", "click", "focus"]) ui.editor.addEventListener(kind, app.showDetail);
    ui.explanation.addEventListener("click", (event) => {
      const row = event.target.closest("[data-display-line]");
      if (row) ui.detail.textContent = app.view.detailOf(+row.dataset.displayLine);
    });
  }

  function wire() {
    ui.editor.addEventListener("input", app.editorEdited);
    ui.editor.addEventListener("paste", app.pasted);
    wireDetail();
    ui.convert.addEventListener("click", app.convertLineEnds);
    ui.nextWarning.addEventListener("click", () => app.goToWarning());
    ui.undo.addEventListener("click", app.undo);
    ui.play.addEventListener("click", () => app.startPlay({ record: studio.recordPlays }));
    ui.stop.addEventListener("click", app.stopNow);
    ui.share.addEventListener("click", app.share);
    ui.download.addEventListener("click", app.downloadWav);
    app.wireFiles();
    app.wireGallery();
    app.wireMenu();
    window.addEventListener("hashchange", app.openLink);
    document.addEventListener("keydown", onKey);
    app.guardLeaving();
  }

  // From file:// the workers and the worklet can't load.
  function cannotRun() {
    if (location.protocol !== "file:") return false;
    app.notify("The studio must be served over http, not opened as a file. " +
      "In the project's folder run: " + ServeCommand + " — then open http://localhost:8000/");
    for (const control of document.querySelectorAll(".toolbar button, .toolbar select")) {
      control.disabled = true;
    }
    ui.editor.value = "";
    return true;
  }

  // The script kept from the last visit, else the default one; then the
  // link's, over it, which Undo takes back.  The unsaved edits kept come
  // back to the undo list.
  async function openFirstScript(defaultName) {
    const { shown, kept } = app.keptScripts();
    state.undo = kept;
    if (shown) app.setScript(shown.bytes, shown.name, { edited: shown.dirty });
    else app.setScript(app.Bytes.encode(DefaultScript, "utf8").bytes, defaultName);
    const edited = state.dirty && state.name;
    if (await app.openLink() && edited && state.undo.length && !state.dirty) {
      app.notify("Your unsaved edit of " + edited + " is kept: Undo brings it back.");
    }
    app.showUndo();
  }

  async function start() {
    if (cannotRun()) return;
    wire();
    state.canPlay = typeof AudioWorkletNode !== "undefined";
    if (!state.canPlay) {
      app.notify("This browser has no AudioWorklet, so the studio can't play here; Render and Download WAV still work.");
    }
    app.showPlaying(false);
    await openFirstScript(await app.startWorkers());
    await studio.checked();
    if ("serviceWorker" in navigator) {
      navigator.serviceWorker.register("service-worker.js").catch(() => {});
    }
  }

  function nextEvent(name) {
    return new Promise((resolve) => document.addEventListener(name, resolve, { once: true }));
  }

  // What the browser tests drive.
  const studio = {
    recordPlays: false,
    ready: null,
    setScript: (bytes, name) => app.setScript(Uint8Array.from(bytes), name),
    importMelody: (bytes, name) => app.importMelody(Uint8Array.from(bytes), name),
    bytes: () => Array.from(state.bytes),
    report: () => state.report,
    checked: () => nextEvent("studio-checked"),
    pictured: () => app.pictureShown(),
    render: (request) => app.render(request).then((r) => ({ ...r, samples: r.samples || new Int16Array(0) })),
    wavFile: app.wavFile,
    play: (options) => app.startPlay(options).then(() => true),
    stop: app.stopPlay,
    stopNow: app.stopNow,
    playing: () => state.play !== null,
    lastPlay: () => state.lastPlay,
  };
  window.studio = studio;
  studio.ready = start();
})();
