// The studio's core, off the page's thread.  The page starts two of these:
// one checks and renders the script (the module's calls of
// studio_exports.cpp), the other plays it, feeding the audio worklet
// (player-worklet.js) through a port of its own, so that a long check never
// holds up the sound.  The page compiles the module once and hands it to
// both.
import createStudioModule from "./tonescript-studio.js";
import { compactReport, transferredOf } from "./check-report.js";

const ScriptPath = "script.ra";

let compiled = null; // the WebAssembly.Module the page sent
let module = null; // this worker's instance, once made
let made = null; // the promise of the instance
let script = { bytes: new Uint8Array(0), name: "page.ra" };
let pendingCheck = null;
let play = null;

// The hooks of the core's runs (studio_run.cpp); only a play waits.
const hooks = {
  playEvent(sample, kind, value) {
    if (play) play.pending.push([sample, kind, value]);
  },
  // The core waits until the worklet's synth has come to `sample`.
  awaitAudio(sample, wakeUp) {
    if (!play || play.ending) { wakeUp(sample); return; }
    play.horizon = Math.max(play.horizon, sample + play.lookahead);
    flushEvents();
    if (play.calls >= sample) { wakeUp(play.calls); return; }
    play.waiter = { sample, wakeUp };
  },
  // The core's pass took no time: it goes on after the worklet's next
  // report.
  yieldToPage(wakeUp) {
    if (!play || play.ending) { wakeUp(0); return; }
    flushEvents();
    play.waiter = { sample: -1, wakeUp };
  },
  runEnded(status) {
    if (play) postMessage({ kind: "play-ended", status });
  },
};

function makeModule() {
  made = createStudioModule({
    studio: hooks,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) =>
        receive(instance, compiled));
      return {};
    },
  }).then((instance) => { module = instance; return instance; });
  return made;
}

// A new file takes the name's place, so a play that has the old one open
// reads it to the end of its pass and the new one from the rewind, as the
// player rereads its file.
function writeScript() {
  module.FS.writeFile(ScriptPath + ".new", script.bytes);
  module.FS.rename(ScriptPath + ".new", ScriptPath);
}

// A call with one string argument.  Not through ccall: after a run that
// put its stack aside for good, ccall would take every call for one that
// sleeps.
function callWithText(name, text, ...rest) {
  const size = module.lengthBytesUTF8(text) + 1;
  const pointer = module._malloc(size);
  module.stringToUTF8(text, pointer, size);
  try {
    return module.UTF8ToString(module[name](pointer, ...rest));
  } finally {
    module._free(pointer);
  }
}

// --- check and render ------------------------------------------------

// Only the latest check asked for is made: the ones it overtook are
// dropped unmade.
function check() {
  const request = pendingCheck;
  pendingCheck = null;
  if (!request) return;
  writeScript();
  const report = compactReport(JSON.parse(callWithText("_ts_check", script.name)),
    script.bytes);
  report.kind = "checked";
  report.id = request.id;
  postMessage(report, transferredOf(report));
}

function renderSamples({ rate, seconds, passes }) {
  module._ts_render_measure(rate, seconds, passes);
  const tooLong = callWithText("_ts_render_too_long", script.name, rate,
    seconds, passes);
  if (tooLong) return { error: tooLong };
  module._ts_render(rate, seconds, passes);
  const refused = callWithText("_ts_render_refused", script.name);
  if (refused) return { error: refused };
  const count = module._ts_render_count();
  const pointer = module._ts_render_samples();
  const samples = new Int16Array(module.HEAP16.buffer, pointer, count).slice();
  const error = module.UTF8ToString(module._ts_render_error());
  return { samples, error, note: callWithText("_ts_render_note", script.name) };
}

// A render that fails takes the instance with it: the next request gets a
// new one.
function render(request) {
  writeScript();
  let result;
  try {
    result = renderSamples(request);
  } catch (failure) {
    result = { error: "the render failed (" + failure + ")" };
    module = null;
    makeModule();
  }
  result.kind = "rendered";
  result.id = request.id;
  result.rate = request.rate;
  postMessage(result, result.samples ? [result.samples.buffer] : []);
}

// A MIDI file or a ringtone made a script by tonescript-import's code
// (import_exports.cpp).
function importMelody(request) {
  module.FS.writeFile("melody.in", request.bytes);
  const report = JSON.parse(module.UTF8ToString(module._ts_import()));
  report.kind = "imported";
  report.id = request.id;
  postMessage(report);
}

// --- play -------------------------------------------------------------

function flushEvents() {
  play.link.postMessage({ events: play.pending, horizon: play.horizon });
  play.pending = [];
}

function startPlay({ link, rate, lookahead }) {
  play = { link, rate, lookahead, pending: [], horizon: 0, calls: 0,
    waiter: null, ending: false };
  const current = play;
  link.onmessage = (message) => workletReport(current, message.data);
  writeScript();
  module._ts_play(rate, lookahead);
  flushEvents();
}

function workletReport(current, data) {
  if (current !== play) return;
  play.calls = data.calls;
  if (play.waiter && play.calls >= play.waiter.sample) {
    const { wakeUp } = play.waiter;
    play.waiter = null;
    wakeUp(play.calls);
  }
  if (data.stopped !== null && !play.ending) endPlay();
}

// The tone has stopped in the worklet: the core is let go.
function endPlay() {
  play.ending = true;
  module._ts_play_stop();
  if (play.waiter) {
    const { wakeUp } = play.waiter;
    play.waiter = null;
    wakeUp(0);
  }
  play.link.close();
  play = null;
}

// --- messages ---------------------------------------------------------

const handlers = {
  init(data) {
    compiled = data.wasm;
    return makeModule().then(() => postMessage({ kind: "ready",
      defaultName: module.UTF8ToString(module._ts_default_name()) }));
  },
  script(data) {
    script = { bytes: data.bytes, name: data.name };
    if (play && module) writeScript();
  },
  check(data) {
    pendingCheck = data;
    setTimeout(() => made.then(check), 0);
  },
  render(data) { return made.then(() => render(data)); },
  import(data) { return made.then(() => importMelody(data)); },
  play(data) { return made.then(() => startPlay(data)); },
  "stop-play"() { if (play && !play.ending) endPlay(); },
};

self.onmessage = (message) => {
  const handler = handlers[message.data.kind];
  Promise.resolve(handler(message.data)).catch((failure) =>
    postMessage({ kind: "failed", message: String(failure) }));
};
