// The studio offline: every file of the page is kept once fetched, and
// served from there when the network fails.  The network comes first, so a
// new build is seen as soon as it is served.
"use strict";

const CacheName = "tonescript-studio";
const PageFiles = [
  "./", "index.html", "studio.css", "manifest.webmanifest", "icon.svg",
  // The page's script, its parts put together by studio.js.
  "script-bytes.js", "share-link.js", "packed-texts.js", "editor-view.js", "script-window.js",
  "studio-workers.js", "script-editing.js", "check-view.js", "picture-view.js",
  "render-wav.js", "play-control.js", "script-files.js", "script-keeping.js",
  "studio.js",
  // The workers, the worklet and the modules.
  "studio-worker.js", "check-report.js", "player-worklet.js",
  "tonescript-studio.js", "tonescript-studio.wasm", "tonescript-tone.wasm",
  "examples/page.ra", "examples/siren.ra", "examples/trill.ra", "examples/alarm.ra",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CacheName).then((cache) => cache.addAll(PageFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CacheName).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, { ignoreSearch: true })));
});
