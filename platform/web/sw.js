// The offline copy of the site. The cache is named after a hash of the files (site.py fills it
// in), so a new version installs beside the old one, takes over and deletes it. Requests to
// other places are not touched (the game makes none).
'use strict';
const CACHE = '__CACHE_NAME__';
const FILES = __FILES__;

self.addEventListener('install', (event) => {
  // `reload`: straight from the server, not from the browser's HTTP cache of an older version.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('eyeclinic-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // index.html?autoplay is index.html.
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request).then((response) => {
      // What the first visit did not load (the self-play build) is kept once fetched.
      if (response.ok && response.type === 'basic') cache.put(request, response.clone());
      return response;
    }))));
});
