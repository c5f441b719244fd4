// The studio offline: every file of the page is kept once fetched, and
// served from there when the network fails.  The network comes first, so a
// new build is seen as soon as it is served.
"use strict";

const CacheName = "tonescript-studio";
// PageFiles: the list the build makes of every file of the page.
importScripts("page-files.js");

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CacheName).then((cache) => cache.addAll(self.PageFiles))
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
