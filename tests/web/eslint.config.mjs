// ESLint's checks of the studio's page (tools/studio/page), run from the
// top of the tree by .ci/run:
//   tests/web/node_modules/.bin/eslint -c tests/web/eslint.config.mjs
// The page's files are classic scripts: each publishes what it shares on
// `self` (PackedTexts, ScriptBytes), and the worker takes check-report.js's
// functions by importScripts.  Each file is checked in the scope it runs in.
import js from "@eslint/js";
import globals from "globals";

const page = "tools/studio/page/";

// What a script finds on `self` that another of the page's scripts (or
// emscripten's tonescript-studio.js) put there.
const shared = {
  PackedTexts: "readonly",
  ScriptBytes: "readonly",
};
// The audio worklet's scope: none of the window's names.
const worklet = {
  AudioWorkletProcessor: "readonly",
  WebAssembly: "readonly",
  console: "readonly",
  currentFrame: "readonly",
  currentTime: "readonly",
  registerProcessor: "readonly",
  sampleRate: "readonly",
};
const worker = {
  ...shared,
  compactReport: "readonly",
  createStudioModule: "readonly",
  transferredOf: "readonly",
};

export default [
  { files: [page + "*.js", "tests/web/*.mjs"] },
  js.configs.recommended,
  {
    files: [page + "*.js"],
    languageOptions: { ecmaVersion: 2022, sourceType: "script" },
    rules: {
      // A catch that drops its error still names it: `catch (e) {}`.
      "no-unused-vars": ["error", { caughtErrors: "none" }],
    },
  },
  {
    files: [page + "*.js"],
    ignores: [page + "studio-worker.js", page + "check-report.js",
      page + "service-worker.js", page + "player-worklet.js"],
    languageOptions: { globals: { ...globals.browser, ...shared } },
  },
  {
    files: [page + "studio-worker.js"],
    languageOptions: { globals: { ...globals.worker, ...worker } },
  },
  {
    // Loaded into the worker, whose script calls its functions.
    files: [page + "check-report.js"],
    languageOptions: { globals: { ...globals.worker, ...shared } },
    rules: {
      "no-unused-vars": ["error", { caughtErrors: "none", vars: "local" }],
    },
  },
  {
    files: [page + "service-worker.js"],
    languageOptions: { globals: globals.serviceworker },
  },
  {
    files: [page + "player-worklet.js"],
    languageOptions: { globals: worklet },
  },
  {
    files: ["tests/web/*.mjs"],
    languageOptions: { sourceType: "module", globals: globals.node },
  },
];
