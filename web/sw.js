// The page's service worker: keeps a copy of every file of the page, so that
// after one visit the page loads and works with the server gone. The page
// itself (index.html) comes from the server while it answers, so a new build
// replaces the kept one on the next visit, and from the copy otherwise. The
// built files it loads carry their build's name in their address (?v=NAME,
// see web/stamp_site.cmake), never change under it, and so come from the
// copy once there. Each build's worker keeps its copy under a name of its
// own and drops the older copies.
'use strict';

const build = '@MORVILKA_BUILD@';
const cachePrefix = 'morvilka-page';
const cacheName = `${cachePrefix}-${build}`;
// The page's modules (page.js and what it imports), written in by the build.
const pageModules = [@MORVILKA_MODULES@];
const builtFiles = [...pageModules, 'morvilka.js', 'morvilka.wasm'].map((file) => `${file}?v=${build}`);
const pageFiles = ['./', ...builtFiles, 'manifest.webmanifest', 'morvilka-64.png', 'morvilka-128.png',
  'morvilka-192.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(pageFiles.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

async function dropOlderCopies() {
  const names = await caches.keys();
  await Promise.all(names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
    .map((name) => caches.delete(name)));
}

self.addEventListener('activate', (event) => event.waitUntil(Promise.all([dropOlderCopies(), self.clients.claim()])));

// The server's answer, kept for later; the copy when the server does not
// answer: of the page itself under any query, of other files as asked.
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
    const kept = await caches.match(request, { cacheName, ignoreSearch: request.mode === 'navigate' });
    if (kept) return kept;
    throw error;
  }
}

async function fromCopyOrServer(event) {
  const kept = await caches.match(event.request, { cacheName });
  return kept ?? fromServerOrCopy(event);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(url.searchParams.has('v') ? fromCopyOrServer(event) : fromServerOrCopy(event));
});
