// The page's side of the two workers (studio-worker.js): the core's module
// fetched and compiled once and handed to both, and the requests to the
// analysis worker, each answered by a message of its id.
"use strict";

window.StudioParts = window.StudioParts || {};

window.StudioParts.workers = function (app) {
  const { state } = app;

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

  function startWorker(wasm, onReady) {
    const worker = new Worker("studio-worker.js");
    worker.onmessage = (message) => {
      const data = message.data;
      if (data.kind === "ready") onReady(data);
      else if (data.kind === "checked") app.checked(data);
      else if (data.kind === "rendered" || data.kind === "imported") answered(data);
      else if (data.kind === "play-ended" && state.play) app.setStatus("The player ended with error " + data.status);
      else if (data.kind === "failed") app.notify("The studio failed: " + data.message);
    };
    worker.onerror = (event) => app.notify("The studio failed: " + event.message);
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
  async function startWorkers() {
    const [studioModule, toneModule] = await Promise.all([
      compile("tonescript-studio.wasm"), compile("tonescript-tone.wasm")]);
    state.toneModule = toneModule;
    let defaultName = "";
    await new Promise((resolve) => {
      state.analysis = startWorker(studioModule, (data) => { defaultName = data.defaultName; resolve(); });
    });
    state.player = startWorker(studioModule, () => {});
    return defaultName;
  }

  return { ask, startWorkers };
};
