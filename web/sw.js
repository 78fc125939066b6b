// The page's service worker: keeps a copy of every file of one build of the
// page, so that after one visit the page opens at once from the copy, and
// works with the server gone. Every file of the build comes from the copy
// (the page itself too), the server only for what the copy lacks. A new
// build on the server brings a new worker (this file names its build), which
// the browser fetches on a visit and installs beside this one with a copy of
// its own; it waits until the page, told that it is ready (offline.js), asks
// it to take over and reloads, so that a page of one build never gets a file
// of another. Each build's worker drops the older copies once it takes over.
'use strict';

const build = '@MORVILKA_BUILD@';
const cachePrefix = 'morvilka-page';
const cacheName = `${cachePrefix}-${build}`;
const builtFiles = ['page.js', 'morvilka.js', 'morvilka.wasm'].map((file) => `${file}?v=${build}`);
const pageFiles = ['./', ...builtFiles, 'manifest.webmanifest', 'morvilka-64.png', 'morvilka-128.png',
  'morvilka-192.png'];
const takeOver = 'take over';

// The copy is of this build only: a page that names another (the server
// changed while the copy was made) fails the install, to be tried again.
async function keepCopy() {
  const cache = await caches.open(cacheName);
  await cache.addAll(pageFiles.map((file) => new Request(file, { cache: 'no-cache' })));
  const page = await (await cache.match('./')).text();
  if (!page.includes(`?v=${build}"`)) {
    await caches.delete(cacheName);
    throw new Error(`the server's page is not of build ${build}`);
  }
}

self.addEventListener('install', (event) => event.waitUntil(keepCopy()));

self.addEventListener('message', (event) => {
  if (event.data === takeOver) self.skipWaiting();
});

async function dropOlderCopies() {
  const names = await caches.keys();
  await Promise.all(names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
    .map((name) => caches.delete(name)));
}

self.addEventListener('activate', (event) => event.waitUntil(Promise.all([dropOlderCopies(), self.clients.claim()])));

// The copy of this build, of the page itself under any query; the server
// for anything else.
async function fromCopyOrServer(request) {
  const kept = await caches.match(request, { cacheName, ignoreSearch: request.mode === 'navigate' });
  return kept ?? fetch(request);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(fromCopyOrServer(event.request));
});
