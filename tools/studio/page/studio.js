// The studio page: an editor that keeps a script's exact bytes, the
// checker's explanation of each line and its picture of one pass, the render
// to WAV (the same as tonescript-render) and the play through an audio
// worklet (player-worklet.js).  The core runs in two workers
// (studio-worker.js): one checks and renders, the other plays.
"use strict";

(function () {
  const DefaultScript =
    "TONE 880 25\r\nTONE 660 25\r\nTONE 880 25\r\nTONE 660 25\r\nWAIT 50\r\n" +
    "TONE 440 50\r\nTONE 65976 25\r\nWAIT 100\r\n";
  // How far the core runs ahead of the audio: room for a busy page.  An
  // edit saved later than this before the rewind is read a pass later.
  const LookaheadSeconds = 0.2;
  const CheckDelayMs = 150;
  const KeepDelayMs = 400;
  // The address follows edits of scripts up to this size; local storage
  // keeps every one.
  const LinkedBytes = 16384;
  const StoreKey = "tonescript-studio.script";
  // A picture this big costs the page a moment to draw: it is drawn when
  // typing pauses.  One bigger still is left to tonescript-check --svg.
  const BigPictureBytes = 256 * 1024;
  const PictureLimitBytes = 8 * 1024 * 1024;
  const TypingPauseMs = 1000;
  // A script longer than this is shown read-only: the browser's text box
  // takes seconds to lay out a long one, at every key.
  const EditableBytes = 256 * 1024;
  const ServeCommand = "python3 -m http.server -d build-web/web";

  const $ = (id) => document.getElementById(id);
  const ui = {
    play: $("play"), stop: $("stop"), open: $("open"), picker: $("file-picker"),
    import: $("import"), importPicker: $("import-picker"),
    save: $("save"), share: $("share"), download: $("download"), undo: $("undo"),
    examples: $("examples"), length: $("length"), rate: $("rate"),
    fileName: $("file-name"), lineEnds: $("line-ends"), convert: $("convert"),
    status: $("status"), notice: $("notice"), editor: $("script"), viewer: $("viewer"),
    gutter: $("gutter"), explanation: $("explanation"), detail: $("line-detail"),
    dropZone: $("drop-zone"), picture: $("picture"), summary: $("summary"),
  };
  const view = window.EditorView(ui);
  const Bytes = window.ScriptBytes;

  const state = {
    bytes: new Uint8Array(0), name: "", mode: "utf8", lineEnd: "crlf",
    report: null, checkId: 0, requestId: 0, requests: new Map(),
    analysis: null, player: null, toneModule: null, canPlay: true,
    play: null, checkTimer: 0, pictureTimer: 0, editedAt: -Infinity, keepTimer: 0, dirty: false, undo: [],
    timeline: null, lastPlay: null,
  };

  function setStatus(text) { ui.status.textContent = text; }
  function notify(text) { ui.notice.textContent = text; ui.notice.hidden = !text; }

  // --- the script -------------------------------------------------------

  function setScript(bytes, name, { edited = false } = {}) {
    state.bytes = bytes;
    if (name) state.name = name;
    const { text, mode } = Bytes.decode(bytes);
    state.mode = mode;
    state.lineEnd = Bytes.lineEndsOf(bytes);
    const shown = Bytes.displayText(text);
    state.readOnly = bytes.length > EditableBytes;
    ui.editor.value = state.readOnly ? "" : shown;
    view.showReadOnly(state.readOnly ? shown.split("\n") : null);
    if (state.readOnly) {
      notify("This script is " + (bytes.length / 1048576).toFixed(1) + " MB: it is shown " +
        "read-only, as the editor would be slow with it. Play, Download WAV and Save work.");
    } else if (ui.notice.textContent.startsWith("This script is")) {
      notify("");
    }
    ui.fileName.textContent = state.name;
    state.dirty = edited;
    scriptChanged(true);
  }

  // The state before Convert, Open or an example, for Undo.
  function keepForUndo(what) {
    state.undo.push({ bytes: state.bytes, name: state.name, dirty: state.dirty, what });
    if (state.undo.length > 20) state.undo.shift();
    ui.undo.disabled = false;
    ui.undo.textContent = "Undo " + what;
  }

  function undo() {
    const last = state.undo.pop();
    if (!last) return;
    setScript(last.bytes, last.name, { edited: last.dirty });
    ui.undo.disabled = state.undo.length === 0;
    ui.undo.textContent = state.undo.length ? "Undo " + state.undo[state.undo.length - 1].what : "Undo";
    setStatus("Undone: " + last.what);
  }

  function editorEdited() {
    const text = ui.editor.value.replace(/\n/g, Bytes.lineEndText(state.lineEnd));
    const { bytes, wide } = Bytes.encode(text, state.mode);
    if (wide) setStatus("This file is shown byte for byte: a character beyond them is written as UTF-8");
    state.bytes = bytes;
    state.lineEnd = Bytes.lineEndsOf(bytes);
    state.dirty = true;
    state.editedAt = performance.now();
    state.undo = [];
    ui.undo.disabled = true;
    ui.undo.textContent = "Undo";
    scriptChanged(false);
  }

  function convertLineEnds() {
    keepForUndo("Convert");
    setScript(Bytes.toCrlf(state.bytes), null, { edited: true });
    setStatus("Line ends converted to CR LF");
  }

  function showLineEnds() {
    const labels = {
      crlf: ["CR LF", false], none: ["one line, no line end", false],
      cr: ["CR alone: read as lines", false],
      lf: ["LF alone: the player reads one long line", true],
      "mixed-lf": ["mixed line ends, LF alone among them", true],
      mixed: ["mixed CR LF and CR", false],
    };
    const [label, bad] = labels[state.lineEnd];
    ui.lineEnds.textContent = label;
    ui.lineEnds.classList.toggle("bad", bad);
    ui.convert.hidden = state.lineEnd === "crlf" || state.lineEnd === "none";
  }

  function displayLineCount() {
    if (state.readOnly) return null;
    let count = 1;
    const text = ui.editor.value;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) count++;
    return count;
  }

  function scriptChanged(now) {
    showLineEnds();
    const count = displayLineCount();
    if (count !== null) view.setLineCount(count);
    const message = { kind: "script", bytes: state.bytes, name: state.name };
    if (state.analysis) state.analysis.postMessage(message);
    if (state.player && state.play) state.player.postMessage(message);
    clearTimeout(state.checkTimer);
    if (now) check(); else state.checkTimer = setTimeout(check, CheckDelayMs);
    clearTimeout(state.keepTimer);
    state.keepTimer = setTimeout(keepScript, now ? 0 : KeepDelayMs);
  }

  // --- the checker's explanation and picture ----------------------------

  function check() {
    if (!state.analysis) return;
    state.analysis.postMessage({ kind: "check", id: ++state.checkId });
  }

  function checked(report) {
    if (report.id !== state.checkId) return; // overtaken by an edit
    state.report = report;
    state.timeline = timelineOf(report);
    view.setReport(report);
    view.draw();
    ui.summary.textContent = report.summaryText;
    clearTimeout(state.pictureTimer);
    const sinceEdit = performance.now() - state.editedAt;
    if (report.svg.length > BigPictureBytes && sinceEdit < TypingPauseMs) {
      state.pictureTimer = setTimeout(() => showPicture(report), TypingPauseMs - sinceEdit);
    } else {
      showPicture(report);
    }
    showDetail();
    document.dispatchEvent(new CustomEvent("studio-checked"));
  }

  function showPicture(report) {
    if (report !== state.report) return;
    const canvas = document.createElement("div");
    canvas.className = "canvas";
    if (report.svg.length > PictureLimitBytes) {
      canvas.textContent = "The picture of a script this long is left out here: " +
        "tonescript-check --svg draws it.";
    } else {
      canvas.innerHTML = report.svg;
    }
    canvas.append(playhead);
    ui.picture.replaceChildren(canvas);
  }

  // Where each line that takes time starts in the pass, for the line
  // playing and the playhead.
  function timelineOf(report) {
    const starts = [], rows = [];
    let ms = 0;
    report.waits.forEach((wait, i) => {
      if (wait > 0) { starts.push(ms); rows.push(i); ms += wait; }
    });
    return { starts, rows, passMs: ms };
  }

  function caretLine() {
    if (state.readOnly) return 0;
    const text = ui.editor.value;
    const caret = ui.editor.selectionStart;
    let line = 0;
    for (let at = text.indexOf("\n"); at >= 0 && at < caret; at = text.indexOf("\n", at + 1)) line++;
    return line;
  }

  function showDetail() {
    ui.detail.textContent = view.detailOf(caretLine());
  }

  // --- render and WAV ---------------------------------------------------

  // A request to the analysis worker, answered by a message of its id.
  function ask(request) {
    const id = ++state.requestId;
    return new Promise((resolve) => {
      state.requests.set(id, resolve);
      state.analysis.postMessage({ ...request, id });
    });
  }

  function answered(result) {
    const resolve = state.requests.get(result.id);
    state.requests.delete(result.id);
    if (resolve) resolve(result);
  }

  function render({ rate = 48000, seconds = 0, passes = 0 } = {}) {
    return ask({ kind: "render", rate, seconds, passes });
  }

  // 16-bit PCM, mono: the layout of tonescript-render's files.
  function wavFile(samples, rate) {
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

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  async function downloadWav() {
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

  // --- play -------------------------------------------------------------

  // One play at a time: the play is taken before anything is awaited, so a
  // double click or a second Ctrl+Enter finds it taken.
  async function startPlay({ record = false } = {}) {
    if (state.play || !state.canPlay || !state.player) return null;
    const play = { record, starting: true, stopNow: false, closed: false };
    state.play = play;
    showPlaying(true);
    try {
      play.context = new AudioContext({ latencyHint: "interactive" });
      await play.context.audioWorklet.addModule("player-worklet.js");
      play.node = new AudioWorkletNode(play.context, "tonescript-player", {
        numberOfInputs: 0, outputChannelCount: [1],
        processorOptions: { toneModule: state.toneModule, record },
      });
    } catch (failure) {
      notify("The page can't play here: " + failure.message + ". Render still works.");
      closePlay(play);
      return null;
    }
    play.node.connect(play.context.destination);
    play.rate = play.context.sampleRate;
    play.node.port.onmessage = (message) => workletReport(play, message.data);
    const channel = new MessageChannel();
    play.node.port.postMessage({ link: channel.port1 }, [channel.port1]);
    state.player.postMessage({ kind: "script", bytes: state.bytes, name: state.name });
    state.player.postMessage({ kind: "play", link: channel.port2, rate: play.rate,
      lookahead: Math.round(LookaheadSeconds * play.rate) }, [channel.port2]);
    play.starting = false;
    setStatus("Playing at " + play.rate + " Hz");
    await play.context.resume();
    if (play.stopNow) stopNow();
    return play;
  }

  function showPlaying(playing) {
    const hadFocus = document.activeElement;
    ui.play.disabled = playing || !state.canPlay;
    ui.stop.disabled = !playing;
    // The focus stays on a control that can act.
    if (playing && hadFocus === ui.play) ui.stop.focus();
    if (!playing && hadFocus === ui.stop) (ui.play.disabled ? ui.editor : ui.play).focus();
  }

  function workletReport(play, data) {
    play.underruns = data.underruns;
    if (data.stopped === null) showCurrent(play, data);
    if (data.stopped !== null && play.stopSample === undefined) {
      play.stopSample = data.stopped;
      showCurrent(null);
    }
    if (data.recording) finishRecording(play, data);
    if (data.stopped !== null && (!play.record || data.recording)) closePlay(play);
  }

  // The line playing: its row and number marked, and the playhead.
  function showCurrent(play, data) {
    const timeline = state.timeline;
    if (!play || !timeline || timeline.passMs === 0) {
      view.setCurrent(-1);
      playhead.hidden = true;
      return;
    }
    const ms = Math.max(0, (data.played - data.passStart) * 1000 / play.rate) % timeline.passMs;
    let low = 0, high = timeline.starts.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (timeline.starts[mid] <= ms) low = mid; else high = mid - 1;
    }
    view.setCurrent(state.report.displayLines[timeline.rows[low]]);
    movePlayhead(ms, timeline.passMs);
  }

  // The picture's time axis runs from its plot's left edge to the rewind's
  // mark at the pass's length.
  const playhead = document.createElement("div");
  playhead.className = "playhead";
  playhead.hidden = true;
  playhead.setAttribute("aria-hidden", "true");

  function movePlayhead(ms, passMs) {
    const svg = ui.picture.querySelector("svg");
    const rewind = svg && Array.from(svg.querySelectorAll("text"))
      .find((t) => t.textContent.startsWith("rewind"));
    if (!rewind) { playhead.hidden = true; return; }
    const width = svg.viewBox.baseVal.width;
    const left = 64, rewindX = +rewind.getAttribute("x") - 4;
    const x = left + ms / passMs * (rewindX - left);
    playhead.style.left = (x / width * 100) + "%";
    playhead.hidden = false;
  }

  // Esc: the player's stop, after the current line.
  function stopPlay() {
    const play = state.play;
    if (!play || play.stopRequested) return;
    if (play.starting) { play.stopNow = true; return; }
    play.stopRequested = true;
    play.node.port.postMessage({ stop: true });
    setStatus("Stopping after the current line");
  }

  // The Stop button: silence at once.
  function stopNow() {
    const play = state.play;
    if (!play) return;
    if (play.starting) { play.stopNow = true; return; }
    play.clickFrame = Math.round(play.context.currentTime * play.rate);
    play.node.port.postMessage({ stopNow: true });
  }

  function finishRecording(play, data) {
    const total = data.recording.reduce((n, chunk) => n + chunk.length, 0);
    const samples = new Float32Array(total);
    let at = 0;
    for (const chunk of data.recording) { samples.set(chunk, at); at += chunk.length; }
    state.lastPlay = { samples: Array.from(samples), rate: play.rate,
      stopSample: play.stopSample, pressedAt: data.pressed,
      underruns: data.underruns, firstFrame: data.firstFrame,
      clickFrame: play.clickFrame };
  }

  function closePlay(play) {
    if (play.closed) return;
    play.closed = true;
    if (play.context) setTimeout(() => play.context.close(), 200);
    if (state.play === play) state.play = null;
    showPlaying(false);
    playhead.hidden = true;
    view.setCurrent(-1);
    view.draw();
    if (play.stopSample !== undefined) {
      setStatus("Stopped at " + (play.stopSample / play.rate).toFixed(3) + " s");
    }
    document.dispatchEvent(new CustomEvent("studio-stopped"));
  }

  // --- files, examples, links and what is kept --------------------------

  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    keepForUndo("Open");
    setScript(bytes, file.name);
    setStatus("Opened " + file.name + ", " + bytes.length + " bytes");
  }

  async function openExample(name) {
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
  async function importMelody(bytes, name) {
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

  function save() {
    download(state.bytes, state.name, "application/octet-stream");
    state.dirty = false;
  }

  function addressWithLink() {
    return location.href.replace(/#.*$/, "") + Bytes.linkHash(state.bytes, state.name);
  }

  async function share() {
    const link = addressWithLink();
    history.replaceState(null, "", link);
    try {
      await navigator.clipboard.writeText(link);
      setStatus("Link copied");
    } catch (e) {
      setStatus("Link in the address bar");
    }
  }

  // The edit is kept in local storage, and the address follows it when it
  // holds a link.
  function keepScript() {
    if (state.readOnly) return; // never edited here
    try {
      localStorage.setItem(StoreKey, JSON.stringify({ name: state.name,
        script: Bytes.toBase64Url(state.bytes), dirty: state.dirty }));
    } catch (e) {
      /* Storage full or refused: the address and Save remain. */
    }
    if (/[#&]script=/.test(location.hash)) {
      const small = state.bytes.length <= LinkedBytes;
      history.replaceState(null, "", small ? addressWithLink() : location.href.replace(/#.*$/, ""));
    }
  }

  function keptScript() {
    try {
      const kept = JSON.parse(localStorage.getItem(StoreKey));
      const bytes = kept && Bytes.fromBase64(kept.script);
      return bytes ? { bytes, name: kept.name, dirty: kept.dirty } : null;
    } catch (e) {
      return null;
    }
  }

  // A link's script, or its fault reported with the script kept.
  function openLink() {
    const link = Bytes.readLink(location.hash);
    if (!link) return false;
    if (link.error) { notify(link.error + " The script shown was kept."); return false; }
    setScript(link.bytes, link.name);
    setStatus(link.unchecked ? "Opened a link made without a check" : "Opened the link's " + link.name);
    return true;
  }

  // --- wiring -----------------------------------------------------------

  const shortcuts = {
    "Enter": () => startPlay({ record: studio.recordPlays }),
    ".": stopNow, "s": save, "o": () => ui.open.click(),
  };

  function onKey(event) {
    const ctrl = event.ctrlKey || event.metaKey;
    if (event.key === "Escape" && state.play) { event.preventDefault(); stopPlay(); return; }
    // Typing empties the undo list: while it holds something, the editor's
    // own undo has nothing to take back.
    if (ctrl && event.key === "z" && !event.shiftKey && state.undo.length) {
      event.preventDefault(); undo(); return;
    }
    if (!ctrl || event.altKey || !shortcuts[event.key]) return;
    event.preventDefault();
    shortcuts[event.key]();
  }

  function wireFiles() {
    ui.open.addEventListener("click", () => ui.picker.click());
    ui.picker.addEventListener("change", () => {
      if (ui.picker.files[0]) openFile(ui.picker.files[0]);
      ui.picker.value = "";
    });
    ui.examples.addEventListener("change", () => {
      if (ui.examples.value) openExample(ui.examples.value);
      ui.examples.value = "";
    });
    ui.import.addEventListener("click", () => ui.importPicker.click());
    ui.importPicker.addEventListener("change", async () => {
      const file = ui.importPicker.files[0];
      ui.importPicker.value = "";
      if (file) importMelody(new Uint8Array(await file.arrayBuffer()), file.name);
    });
    ui.dropZone.addEventListener("dragover", (event) => {
      event.preventDefault();
      ui.dropZone.classList.add("dragging");
    });
    ui.dropZone.addEventListener("dragleave", () => ui.dropZone.classList.remove("dragging"));
    ui.dropZone.addEventListener("drop", (event) => {
      event.preventDefault();
      ui.dropZone.classList.remove("dragging");
      const file = event.dataTransfer.files[0];
      if (file) openFile(file);
    });
  }

  function wire() {
    ui.editor.addEventListener("input", editorEdited);
    for (const kind of ["keyup", "click", "focus"]) ui.editor.addEventListener(kind, showDetail);
    for (const list of [ui.explanation, ui.viewer]) {
      list.addEventListener("click", (event) => {
        const row = event.target.closest("[data-display-line]");
        if (row) ui.detail.textContent = view.detailOf(+row.dataset.displayLine);
      });
    }
    ui.convert.addEventListener("click", convertLineEnds);
    ui.undo.addEventListener("click", undo);
    ui.play.addEventListener("click", () => startPlay({ record: studio.recordPlays }));
    ui.stop.addEventListener("click", stopNow);
    ui.save.addEventListener("click", save);
    ui.share.addEventListener("click", share);
    ui.download.addEventListener("click", downloadWav);
    wireFiles();
    window.addEventListener("hashchange", openLink);
    document.addEventListener("keydown", onKey);
    window.addEventListener("beforeunload", (event) => {
      if (!state.dirty) return;
      keepScript();
      event.preventDefault();
      event.returnValue = "";
    });
  }

  function startWorker(wasm, onReady) {
    const worker = new Worker("studio-worker.js");
    worker.onmessage = (message) => {
      const data = message.data;
      if (data.kind === "ready") onReady(data);
      else if (data.kind === "checked") checked(data);
      else if (data.kind === "rendered" || data.kind === "imported") answered(data);
      else if (data.kind === "play-ended" && state.play) setStatus("The player ended with error " + data.status);
      else if (data.kind === "failed") notify("The studio failed: " + data.message);
    };
    worker.onerror = (event) => notify("The studio failed: " + event.message);
    worker.postMessage({ kind: "init", wasm });
    return worker;
  }

  // Fetched once: the core's module, compiled here and handed to both
  // workers, and the synth's, handed to each play's worklet.
  async function compile(name) {
    const response = fetch(name);
    if (WebAssembly.compileStreaming) {
      try { return await WebAssembly.compileStreaming(response); } catch (e) { /* below */ }
    }
    return WebAssembly.compile(await (await fetch(name)).arrayBuffer());
  }

  function cannotRun() {
    if (location.protocol === "file:") {
      return "The studio must be served over http, not opened as a file. " +
        "In the project's folder run: " + ServeCommand + " — then open http://localhost:8000/";
    }
    return "";
  }

  async function start() {
    const reason = cannotRun();
    if (reason) {
      notify(reason);
      for (const control of document.querySelectorAll(".toolbar button, .toolbar select")) {
        control.disabled = true;
      }
      ui.editor.value = "";
      return;
    }
    wire();
    state.canPlay = typeof AudioWorkletNode !== "undefined";
    if (!state.canPlay) {
      notify("This browser has no AudioWorklet, so the studio can't play here; Render and Download WAV still work.");
    }
    showPlaying(false);
    const [studioModule, toneModule] = await Promise.all([
      compile("tonescript-studio.wasm"), compile("tonescript-tone.wasm")]);
    state.toneModule = toneModule;
    let defaultName = "";
    await new Promise((resolve) => {
      state.analysis = startWorker(studioModule, (data) => { defaultName = data.defaultName; resolve(); });
    });
    state.player = startWorker(studioModule, () => {});
    const kept = keptScript();
    if (!openLink()) {
      if (kept) setScript(kept.bytes, kept.name, { edited: kept.dirty });
      else setScript(Bytes.encode(DefaultScript, "utf8").bytes, defaultName);
    }
    await new Promise((resolve) =>
      document.addEventListener("studio-checked", resolve, { once: true }));
    if ("serviceWorker" in navigator) {
      navigator.serviceWorker.register("service-worker.js").catch(() => {});
    }
  }

  // What the browser tests drive.
  const studio = {
    recordPlays: false,
    ready: null,
    setScript: (bytes, name) => setScript(Uint8Array.from(bytes), name),
    importMelody: (bytes, name) => importMelody(Uint8Array.from(bytes), name),
    bytes: () => Array.from(state.bytes),
    report: () => state.report,
    checked: () => new Promise((resolve) =>
      document.addEventListener("studio-checked", resolve, { once: true })),
    importMelody: (bytes, name) => importMelody(Uint8Array.from(bytes), name),
    render: (request) => render(request).then((r) => ({ ...r, samples: r.samples || new Int16Array(0) })),
    wavFile,
    play: (options) => startPlay(options).then(() => true),
    stop: stopPlay,
    stopNow,
    playing: () => state.play !== null,
    lastPlay: () => state.lastPlay,
  };
  window.studio = studio;
  studio.ready = start();
})();
