// The studio page: an editor that keeps a script's exact bytes, the
// checker's explanation of each line and its picture of one pass (the
// module tonescript-studio, the same C++ as tonescript-check), the render
// to WAV (the same as tonescript-render) and the play through an audio
// worklet (player-worklet.js).
"use strict";

(function () {
  const DefaultScript =
    "TONE 880 25\r\nTONE 660 25\r\nTONE 880 25\r\nTONE 660 25\r\nWAIT 50\r\n" +
    "TONE 440 50\r\nTONE 65976 25\r\nWAIT 100\r\n";
  const ScriptPath = "script.ra";
  // How far the core runs ahead of the audio: room for a busy page.  An
  // edit saved later than this before the rewind is read a pass later.
  const LookaheadSeconds = 0.2;
  const CheckDelayMs = 120;

  const $ = (id) => document.getElementById(id);
  const ui = {
    play: $("play"), stop: $("stop"), open: $("open"), picker: $("file-picker"),
    import: $("import"), importPicker: $("import-picker"),
    save: $("save"), share: $("share"), download: $("download"),
    length: $("length"), rate: $("rate"), fileName: $("file-name"),
    lineEnds: $("line-ends"), convert: $("convert"), status: $("status"),
    editor: $("script"), gutter: $("gutter"), explanation: $("explanation"),
    dropZone: $("drop-zone"), picture: $("picture"), summary: $("summary"),
  };

  const state = {
    bytes: new Uint8Array(0),
    name: "",
    lineEnd: "crlf",
    report: null,
    analysis: null, // module instance for checks and renders
    player: null, // module instance for plays
    toneBytes: null,
    play: null,
    checkTimer: 0,
  };

  // --- bytes and text -------------------------------------------------

  // Each byte is the character of its code, so every byte survives.
  function bytesToText(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  }

  // A character above U+00FF, which no byte gives, is written as UTF-8.
  function textToBytes(text) {
    const out = [];
    for (const ch of text) {
      const code = ch.codePointAt(0);
      if (code <= 0xff) out.push(code);
      else out.push(...new TextEncoder().encode(ch));
    }
    return Uint8Array.from(out);
  }

  function lineEndsOf(bytes) {
    let crlf = 0, lf = 0, cr = 0;
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === 13) {
        if (bytes[i + 1] === 10) { crlf++; i++; } else cr++;
      } else if (bytes[i] === 10) lf++;
    }
    const kinds = (crlf > 0) + (lf > 0) + (cr > 0);
    if (kinds === 0) return "none";
    if (kinds > 1) return lf > 0 ? "mixed-lf" : "mixed";
    return crlf ? "crlf" : lf ? "lf" : "cr";
  }

  // The textarea knows only LF: the file's line end is put back on edit.
  function displayText(bytes) {
    return bytesToText(bytes).replace(/\r\n|\r/g, "\n");
  }

  function lineEndBytes(kind) {
    return kind === "lf" ? "\n" : kind === "cr" ? "\r" : "\r\n";
  }

  // Where each line shown in the editor starts in the file.
  function displayLineStarts(bytes) {
    const starts = [0];
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === 13 && bytes[i + 1] === 10) i++;
      if (bytes[i] === 13 || bytes[i] === 10) starts.push(i + 1);
    }
    return starts;
  }

  function displayLineOf(starts, offset) {
    let low = 0, high = starts.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (starts[mid] <= offset) low = mid; else high = mid - 1;
    }
    return low;
  }

  function toBase64Url(bytes) {
    return btoa(bytesToText(bytes)).replace(/\+/g, "-").replace(/\//g, "_")
      .replace(/=+$/, "");
  }

  function fromBase64Url(text) {
    const base64 = text.replace(/-/g, "+").replace(/_/g, "/");
    const binary = atob(base64 + "===".slice((base64.length + 3) % 4));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  // --- the script -----------------------------------------------------

  function setStatus(text) { ui.status.textContent = text; }

  function setScript(bytes, name) {
    state.bytes = bytes;
    if (name) state.name = name;
    state.lineEnd = lineEndsOf(bytes);
    ui.editor.value = displayText(bytes);
    ui.fileName.textContent = state.name;
    scriptChanged(true);
  }

  function editorEdited() {
    const end = lineEndBytes(state.lineEnd);
    state.bytes = textToBytes(ui.editor.value.replace(/\n/g, end));
    state.lineEnd = lineEndsOf(state.bytes);
    scriptChanged(false);
  }

  function convertLineEnds() {
    const text = bytesToText(state.bytes).replace(/\r\n|\r|\n/g, "\r\n");
    setScript(textToBytes(text));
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

  // Writes the script where the modules' core reads it.  A new file takes
  // the name's place, so a play that has the old one open reads it to the
  // end of its pass and the new one from the rewind, as the player rereads
  // its file.
  function writeScript(module) {
    module.FS.writeFile(ScriptPath + ".new", state.bytes);
    module.FS.rename(ScriptPath + ".new", ScriptPath);
  }

  function scriptChanged(now) {
    showLineEnds();
    showGutter();
    if (state.player) writeScript(state.player);
    clearTimeout(state.checkTimer);
    if (now) check(); else state.checkTimer = setTimeout(check, CheckDelayMs);
  }

  // --- the checker's explanation and picture --------------------------

  function check() {
    if (!state.analysis) return;
    writeScript(state.analysis);
    state.report = JSON.parse(callWithText(state.analysis, "_ts_check", state.name));
    showExplanation(state.report);
    ui.picture.innerHTML = state.report.svg;
    ui.summary.textContent = state.report.summary_text;
    document.dispatchEvent(new CustomEvent("studio-checked"));
  }

  // A call with one string argument.  Not through ccall: after a run that
  // put its stack aside for good, ccall would take every call for one that
  // sleeps.
  function callWithText(module, name, text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(text, pointer, size);
    try {
      return module.UTF8ToString(module[name](pointer));
    } finally {
      module._free(pointer);
    }
  }

  function showGutter() {
    const count = displayLineStarts(state.bytes).length;
    let numbers = "";
    for (let i = 1; i <= count; i++) numbers += i + "\n";
    ui.gutter.textContent = numbers;
  }

  // "7: TONE 65976 25 → heard at 440.13 Hz, waits 250 ms ⚠ frequency-wrapped":
  // the fields as the player cuts them, then the checker's own words.
  function describeLine(line) {
    const item = document.createElement("div");
    item.className = "row";
    item.setAttribute("role", "listitem");
    item.dataset.line = line.line;
    const description = line.description;
    const cut = [line.command, line.first_text, line.second_text]
      .filter((field) => field !== "").join(" ");
    item.append(line.line + ": " + (cut || "(empty)") + " → ");
    const heard = /heard at [0-9.]+ Hz/.exec(description);
    if (heard) {
      const span = document.createElement("span");
      span.className = "heard";
      span.textContent = heard[0];
      const wait = /waits [0-9]+ ms/.exec(description);
      item.append(span, wait ? ", " + wait[0] : "");
    } else {
      item.append(description);
    }
    const details = [];
    line.warnings.forEach((name, i) => {
      const mark = document.createElement("span");
      mark.className = "warning";
      mark.textContent = "⚠ " + name;
      item.append(mark);
      details.push(name + ": " + line.details[i]);
    });
    const full = line.line + ": " + description +
      (details.length ? "; " + details.join("; ") : "");
    item.title = full;
    item.setAttribute("aria-label", "Line " + full);
    return item;
  }

  function showExplanation(report) {
    const starts = displayLineStarts(state.bytes);
    const rowHeight = parseFloat(getComputedStyle(ui.editor).lineHeight);
    const inner = document.createElement("div");
    inner.style.position = "relative";
    inner.style.height = (starts.length + 2) * rowHeight + "px";
    for (const line of report.lines) {
      const item = describeLine(line);
      item.style.top = displayLineOf(starts, line.offset) * rowHeight + "px";
      inner.append(item);
    }
    ui.explanation.replaceChildren(inner);
    syncScroll();
  }

  function syncScroll() {
    ui.gutter.scrollTop = ui.editor.scrollTop;
    if (getComputedStyle(ui.explanation.firstChild || ui.explanation)
      .position === "relative" && matchMedia("(min-width: 801px)").matches) {
      ui.explanation.scrollTop = ui.editor.scrollTop;
    }
  }

  // --- render and WAV -------------------------------------------------

  function render({ rate = 48000, seconds = 0, passes = 0 } = {}) {
    const module = state.analysis;
    writeScript(module);
    module._ts_render(rate, seconds, passes);
    const count = module._ts_render_count();
    const pointer = module._ts_render_samples();
    const samples = new Int16Array(module.HEAP16.buffer, pointer, count).slice();
    return { samples, rate, error: module.UTF8ToString(module._ts_render_error()) };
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
    for (let i = 0; i < samples.length; i++) view.setInt16(44 + 2 * i, samples[i], true);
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

  function downloadWav() {
    const rate = +ui.rate.value;
    const result = render({ rate, ...lengthChoice() });
    if (result.error) { setStatus("Render failed: " + result.error); return; }
    download(wavFile(result.samples, rate), state.name.replace(/\.[^.]*$/, "") + ".wav",
      "audio/wav");
    setStatus("WAV: " + (result.samples.length / rate).toFixed(2) + " s at " + rate + " Hz");
  }

  // --- play -----------------------------------------------------------

  const playerHooks = {
    playEvent(sample, kind, value) {
      if (state.play) state.play.pending.push([sample, kind, value]);
    },
    // The core waits until the worklet's synth has come to `sample`.
    awaitAudio(sample, wakeUp) {
      const play = state.play;
      if (!play || play.ending) { wakeUp(sample); return; }
      play.horizon = Math.max(play.horizon, sample + play.lookahead);
      flushEvents(play);
      if (play.calls >= sample) { wakeUp(play.calls); return; }
      play.waiter = { sample, wakeUp };
    },
    // The core's pass took no time: it goes on after the worklet's next
    // report.
    yieldToPage(wakeUp) {
      const play = state.play;
      if (!play || play.ending) { wakeUp(0); return; }
      flushEvents(play);
      play.waiter = { sample: -1, wakeUp };
    },
    runEnded(status) {
      if (state.play) setStatus("The player ended with error " + status);
    },
  };

  const quietHooks = {
    playEvent() {}, awaitAudio(s, wakeUp) { wakeUp(s); },
    yieldToPage(wakeUp) { wakeUp(0); }, runEnded() {},
  };

  function flushEvents(play) {
    play.node.port.postMessage({ events: play.pending, horizon: play.horizon });
    play.pending = [];
  }

  async function startPlay({ record = false } = {}) {
    if (state.play) return;
    const context = new AudioContext({ latencyHint: "interactive" });
    await context.audioWorklet.addModule("player-worklet.js");
    const toneModule = await WebAssembly.compile(state.toneBytes);
    const node = new AudioWorkletNode(context, "tonescript-player", {
      numberOfInputs: 0, outputChannelCount: [1],
      processorOptions: { toneModule, record },
    });
    node.connect(context.destination);
    const play = {
      context, node, pending: [], horizon: 0, calls: 0, waiter: null,
      lookahead: Math.round(LookaheadSeconds * context.sampleRate),
      rate: context.sampleRate, ending: false, record,
    };
    state.play = play;
    node.port.onmessage = (message) => workletReport(play, message.data);
    ui.play.disabled = true;
    ui.stop.disabled = false;
    setStatus("Playing at " + context.sampleRate + " Hz");
    writeScript(state.player);
    state.player._ts_play(play.rate, play.lookahead);
    flushEvents(play);
    await context.resume();
    return play;
  }

  function workletReport(play, data) {
    play.calls = data.calls;
    play.underruns = data.underruns;
    if (play.waiter && play.calls >= play.waiter.sample) {
      const { wakeUp } = play.waiter;
      play.waiter = null;
      wakeUp(play.calls);
    }
    if (data.stopped !== null && !play.ending) endPlay(play, data.stopped);
    if (data.recording) finishRecording(play, data);
    if (data.stopped !== null && (!play.record || data.recording)) closePlay(play);
  }

  function stopPlay() {
    const play = state.play;
    if (!play || play.stopRequested) return;
    play.stopRequested = true;
    play.node.port.postMessage({ stop: true });
    setStatus("Stopping after the current line");
  }

  // The tone has stopped in the worklet: the core is let go.
  function endPlay(play, stopSample) {
    play.ending = true;
    play.stopSample = stopSample;
    state.player._ts_play_stop();
    if (play.waiter) { const { wakeUp } = play.waiter; play.waiter = null; wakeUp(0); }
  }

  function finishRecording(play, data) {
    const total = data.recording.reduce((n, chunk) => n + chunk.length, 0);
    const samples = new Float32Array(total);
    let at = 0;
    for (const chunk of data.recording) { samples.set(chunk, at); at += chunk.length; }
    state.lastPlay = { samples: Array.from(samples), rate: play.rate,
      stopSample: play.stopSample, pressedAt: data.pressed,
      underruns: data.underruns };
  }

  function closePlay(play) {
    if (play.closed) return;
    play.closed = true;
    setTimeout(() => play.context.close(), 200);
    state.play = null;
    ui.play.disabled = false;
    ui.stop.disabled = true;
    setStatus("Stopped at " + (play.stopSample / play.rate).toFixed(3) + " s");
    document.dispatchEvent(new CustomEvent("studio-stopped"));
  }

  // --- files and links ------------------------------------------------

  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    setScript(bytes, file.name);
    setStatus("Opened " + file.name + ", " + bytes.length + " bytes");
  }

  // A MIDI file or a ringtone made a script by tonescript-import's code;
  // a file it refuses leaves the script as it was.
  function importMelody(bytes, name) {
    state.analysis.FS.writeFile("melody.in", bytes);
    const report = JSON.parse(state.analysis.UTF8ToString(state.analysis._ts_import()));
    if (report.error) {
      setStatus("Not imported: " + name + ": " + report.error);
      return report;
    }
    setScript(textToBytes(report.script), name.replace(/\.[^.]*$/, "") + ".ra");
    setStatus("Imported " + name + ": " + report.notes + " notes" +
      report.warnings.map((warning) => "; " + warning).join(""));
    return report;
  }

  function scriptFromLink() {
    const match = /(?:^#|&)script=([A-Za-z0-9_-]*)/.exec(location.hash);
    if (!match) return null;
    try { return fromBase64Url(match[1]); } catch (e) { return null; }
  }

  async function share() {
    const link = location.href.replace(/#.*$/, "") + "#script=" + toBase64Url(state.bytes);
    history.replaceState(null, "", link);
    try {
      await navigator.clipboard.writeText(link);
      setStatus("Link copied");
    } catch (e) {
      setStatus("Link in the address bar");
    }
  }

  // --- wiring ---------------------------------------------------------

  function wire() {
    ui.editor.addEventListener("input", editorEdited);
    ui.editor.addEventListener("scroll", syncScroll);
    ui.convert.addEventListener("click", convertLineEnds);
    ui.play.addEventListener("click", () => startPlay({ record: studio.recordPlays }));
    ui.stop.addEventListener("click", stopPlay);
    ui.open.addEventListener("click", () => ui.picker.click());
    ui.picker.addEventListener("change", () => {
      if (ui.picker.files[0]) openFile(ui.picker.files[0]);
      ui.picker.value = "";
    });
    ui.import.addEventListener("click", () => ui.importPicker.click());
    ui.importPicker.addEventListener("change", async () => {
      const file = ui.importPicker.files[0];
      ui.importPicker.value = "";
      if (file) importMelody(new Uint8Array(await file.arrayBuffer()), file.name);
    });
    ui.save.addEventListener("click", () =>
      download(state.bytes, state.name, "application/octet-stream"));
    ui.share.addEventListener("click", share);
    ui.download.addEventListener("click", downloadWav);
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
    window.addEventListener("hashchange", () => {
      const bytes = scriptFromLink();
      if (bytes) setScript(bytes, "shared.ra");
    });
    document.addEventListener("keydown", (event) => {
      const ctrl = event.ctrlKey || event.metaKey;
      if (event.key === "Escape" && state.play) { event.preventDefault(); stopPlay(); }
      else if (ctrl && event.key === "Enter") { event.preventDefault(); startPlay({ record: studio.recordPlays }); }
      else if (ctrl && event.key === "s") { event.preventDefault(); ui.save.click(); }
      else if (ctrl && event.key === "o") { event.preventDefault(); ui.open.click(); }
    });
  }

  async function start() {
    const [analysis, player, toneBytes] = await Promise.all([
      createStudioModule({ studio: quietHooks }),
      createStudioModule({ studio: playerHooks }),
      fetch("tonescript-tone.wasm").then((r) => r.arrayBuffer()),
    ]);
    Object.assign(state, { analysis, player, toneBytes });
    wire();
    const linked = scriptFromLink();
    if (linked) setScript(linked, "shared.ra");
    else {
      const name = analysis.UTF8ToString(analysis._ts_default_name());
      setScript(textToBytes(DefaultScript), name);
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
    render,
    wavFile,
    play: (options) => startPlay(options).then(() => true),
    stop: stopPlay,
    lastPlay: () => state.lastPlay,
    toBase64Url,
  };
  window.studio = studio;
  studio.ready = start();
})();
