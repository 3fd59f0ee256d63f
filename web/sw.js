// The game's service worker: keeps the page, the script, the wasm, the data file, the manifest and the icons
// of one build in a cache named after that build, and answers from it, so that after one visit the game starts
// and plays without the network. A new build's worker (its file differs by the build's name) fetches that build
// into its own cache in the background and waits: it takes over only when no page of the old build is open any
// more (the game's next start), never under a running game. It then removes the caches of older builds.
"use strict";
const BUILD = "@BUILD@";   // written by web/stamp.py
const CACHE = "splashride-" + BUILD;
const PREFIX = "splashride-";
const FILES = ["index.html", "splashride.js", "splashride.wasm", "splashride.data", "manifest.webmanifest",
               "icon-192.png", "icon-512.png"];

self.addEventListener("install", function (event) {
  // "no-cache": the browser's HTTP cache may answer, but only once the server has said the copy is current, so
  // a first visit costs conditional requests rather than a second download, and a new build is never cached
  // with an older build's files.
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(FILES.map(function (f) {
      return fetch(new Request(f, { cache: "no-cache" })).then(function (r) {
        if (!r.ok) throw new Error(f + ": " + r.status);
        return cache.put(f, r);
      });
    }));
  }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf(PREFIX) === 0 && n !== CACHE; })
                            .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The file of this build that a request asks for, or null for anything else (left to the network).
function ownFile(request) {
  if (request.method !== "GET") return null;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope);
  if (url.pathname.indexOf(scope.pathname) !== 0) return null;
  const name = url.pathname.slice(scope.pathname.length);
  if (request.mode === "navigate" && (name === "" || name === "index.html")) return "index.html";
  return FILES.indexOf(name) >= 0 ? name : null;
}

self.addEventListener("fetch", function (event) {
  const name = ownFile(event.request);
  if (!name) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(name).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
