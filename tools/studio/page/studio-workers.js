// The page's side of the two workers (studio-worker.js): the core's module
// fetched and compiled once and handed to both, and the requests to the
// analysis worker, each answered by a message of its id.
import { checked } from "./check-view.js";
import { notify, setStatus } from "./page-ui.js";
import { state } from "./studio-state.js";

let analysis = null; // checks, renders and imports
let player = null; // plays
let toneModule = null; // the synth's module, for each play's worklet
let lastRequest = 0;
const waiting = new Map(); // request id: its promise's resolve

export function ask(request) {
  const id = ++lastRequest;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    analysis.postMessage({ ...request, id });
  });
}

// A message to the analysis worker, once it is there.
export function toAnalysis(message) {
  if (analysis) analysis.postMessage(message);
}

export function toPlayer(message, transfer = []) {
  if (player) player.postMessage(message, transfer);
}

export function playerReady() { return player !== null; }

export function synthModule() { return toneModule; }

function answered(result) {
  const resolve = waiting.get(result.id);
  waiting.delete(result.id);
  if (resolve) resolve(result);
}

function startWorker(wasm, onReady) {
  const worker = new Worker("studio-worker.js", { type: "module" });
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

// Both workers, the analysis one ready: the name of a new script.
export async function startWorkers() {
  const [studioModule, synth] = await Promise.all([
    compile("tonescript-studio.wasm"), compile("tonescript-tone.wasm")]);
  toneModule = synth;
  let defaultName = "";
  await new Promise((resolve) => {
    analysis = startWorker(studioModule, (data) => { defaultName = data.defaultName; resolve(); });
  });
  player = startWorker(studioModule, () => {});
  return defaultName;
}
