// The page's service worker: keeps a copy of every file of the page, so that
// after one visit the page loads and works with the server gone. Each file
// comes from the server while it answers (revalidated, so a new build
// replaces the kept one on the next visit) and from the copy otherwise.
'use strict';

const cacheName = 'morvilka-page';
const pageFiles = ['./', 'index.html', 'page.js', 'morvilka.js', 'morvilka.wasm', 'manifest.webmanifest',
  'morvilka-64.png', 'morvilka-128.png', 'morvilka-192.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(pageFiles.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// The page gets the server's answer at once; the copy is written after.
async function fromServerOrCopy(event) {
  const { request } = event;
  try {
    const response = await fetch(request, { cache: 'no-cache' });
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
    }
    return response;
  } catch (error) {
    const kept = await caches.match(request, { cacheName, ignoreSearch: true });
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(fromServerOrCopy(event));
});
