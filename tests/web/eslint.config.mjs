// ESLint's checks of the studio's page (tools/studio/page), run from the
// top of the tree by .ci/run:
//   tests/web/node_modules/.bin/eslint -c tests/web/eslint.config.mjs
// The page is ES modules that import what they use by name, its worker a
// module worker; a few files are classic scripts.  Each file is checked in
// the scope it runs in.
import js from "@eslint/js";
import globals from "globals";

const page = "tools/studio/page/";
// The classic scripts: the notice of a page opened as a file, and the
// service worker (which takes the build's file list by importScripts).
const classic = [page + "opened-as-file.js", page + "service-worker.js"];
const worker = page + "studio-worker.js";
const worklet = page + "player-worklet.js";

// The audio worklet's scope: none of the window's names.
const workletScope = {
  AudioWorkletProcessor: "readonly",
  WebAssembly: "readonly",
  console: "readonly",
  currentFrame: "readonly",
  currentTime: "readonly",
  registerProcessor: "readonly",
  sampleRate: "readonly",
};

export default [
  { files: [page + "*.js", "tests/web/*.mjs"] },
  js.configs.recommended,
  {
    files: [page + "*.js"],
    languageOptions: { ecmaVersion: 2022, sourceType: "module" },
    rules: {
      // A catch that drops its error still names it: `catch (e) {}`.
      "no-unused-vars": ["error", { caughtErrors: "none" }],
    },
  },
  {
    files: [page + "*.js"],
    ignores: [worker, worklet, page + "service-worker.js"],
    languageOptions: { globals: globals.browser },
  },
  { files: classic, languageOptions: { sourceType: "script" } },
  { files: [worker], languageOptions: { globals: globals.worker } },
  {
    files: [page + "service-worker.js"],
    languageOptions: { globals: globals.serviceworker },
  },
  { files: [worklet], languageOptions: { globals: workletScope } },
  {
    files: ["tests/web/*.mjs"],
    languageOptions: { sourceType: "module", globals: globals.node },
  },
];
