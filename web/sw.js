// The page's service worker: keeps a copy of every file of the page, so that
// after one visit the page opens at once from the copy and works with the
// server gone. The page itself (index.html) comes from this build's copy; a
// new build on the server brings a new worker, which takes over once its
// copy is whole, and the page then offers to reload into it. The
// built files it loads carry their build's name in their address (?v=NAME,
// see web/stamp_site.cmake), never change under it, and so come from the
// copy once there. Each build's worker keeps its copy under a name of its
// own, filled whole before it is used and of the very bytes the build made
// (their SHA-256 is written in here), so that a server that answers a new
// name with an old file cannot mix the builds. It keeps the copy of the
// build before it too, for the tabs that still run that build, and drops
// the older ones.
'use strict';

const build = '@MORVILKA_BUILD@';
const cachePrefix = 'morvilka-page';
const cacheOf = (name) => `${cachePrefix}-${name}`;
const cacheName = cacheOf(build);
// Where each worker notes its build once active, for the next to keep.
const activeNote = `${cachePrefix}-active`;
const activeNoteRequest = new Request('active-build');
// The SHA-256 of each built file, written in by the build: the page's
// modules (page.js and what it imports), morvilka.js and morvilka.wasm.
const builtFileHashes = new Map(Object.entries({ @MORVILKA_FILE_HASHES@ }));
const otherFiles = ['./', 'manifest.webmanifest', 'morvilka-64.png', 'morvilka-128.png', 'morvilka-192.png'];

async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// This build's `file` from the server, once its bytes are the build's own.
async function builtFileFromServer(file) {
  const response = await fetch(new Request(`${file}?v=${build}`, { cache: 'no-cache' }));
  if (!response.ok) throw new Error(`${file}: the server answered ${response.status}`);
  if (await sha256Hex(await response.clone().arrayBuffer()) !== builtFileHashes.get(file)) {
    throw new Error(`${file}: the server has another build's file`);
  }
  return response;
}

// Every file is fetched, and the built ones checked, before any is kept: a
// copy is whole or not there, and a failed install leaves the worker before.
async function keepThisBuild() {
  const built = await Promise.all([...builtFileHashes.keys()].map(async (file) => [`${file}?v=${build}`,
    await builtFileFromServer(file)]));
  const others = await Promise.all(otherFiles.map(async (file) => {
    const response = await fetch(new Request(file, { cache: 'no-cache' }));
    if (!response.ok) throw new Error(`${file}: the server answered ${response.status}`);
    return [file, response];
  }));
  const cache = await caches.open(cacheName);
  try {
    await Promise.all([...built, ...others].map(([file, response]) => cache.put(file, response)));
  } catch (error) {
    await caches.delete(cacheName);
    throw error;
  }
}

self.addEventListener('install', (event) => event.waitUntil(keepThisBuild().then(() => self.skipWaiting())));

// Drops the copies but this build's and the one active before it.
async function dropOlderCopies() {
  const notes = await caches.open(activeNote);
  const before = await (await notes.match(activeNoteRequest))?.text();
  const kept = new Set([cacheName, activeNote, before === undefined ? cacheName : cacheOf(before)]);
  const names = await caches.keys();
  await Promise.all(names.filter((name) => name.startsWith(cachePrefix) && !kept.has(name))
    .map((name) => caches.delete(name)));
  if (before !== build) await notes.put(activeNoteRequest, new Response(build));
}

self.addEventListener('activate', (event) => event.waitUntil(Promise.all([dropOlderCopies(), self.clients.claim()])));

// Whether a response may join this build's copy: the page itself only when
// it is this build's (it names its files under the build's name), so that
// the copy never holds a page whose files it does not hold.
async function belongsHere(request, response) {
  if (request.mode !== 'navigate') return true;
  return (await response.clone().text()).includes(`page.js?v=${build}`);
}

// The server's answer, kept for later; the copy when the server does not
// answer: of the page itself under any query, of other files as asked.
async function fromServerOrCopy(event) {
  const { request } = event;
  try {
    const response = await fetch(request, { cache: 'no-cache' });
    if (response.ok && await belongsHere(request, response)) {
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

// A built file, from the copy of the build it names: this build's, or the
// one of the build before, for a tab that still runs it. A build with no
// copy here (a page newer than this worker) comes from the server, and is
// not kept: only its own worker keeps its files, once it has checked them.
async function builtFile(event, buildAsked) {
  const kept = await caches.match(event.request, { cacheName: cacheOf(buildAsked) });
  if (kept) return kept;
  const file = new URL(event.request.url).pathname.split('/').pop();
  if (buildAsked === build && builtFileHashes.has(file)) {
    const response = await builtFileFromServer(file);
    const copy = response.clone();
    event.waitUntil(caches.open(cacheName).then((cache) => cache.put(event.request, copy)));
    return response;
  }
  return fetch(event.request);
}

// The page itself on a visit: this build's copy at once, so that a visit
// never waits for the server (the browser looks for a new build meanwhile,
// and the page offers it once its worker has its copy: offline.js); the
// server when the copy holds no page of this build.
async function pageFromCopy(event) {
  const kept = await caches.match(event.request, { cacheName, ignoreSearch: true });
  if (kept && await belongsHere(event.request, kept)) return kept;
  return fromServerOrCopy(event);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  const buildAsked = url.searchParams.get('v');
  if (buildAsked !== null) {
    event.respondWith(builtFile(event, buildAsked));
  } else {
    event.respondWith(event.request.mode === 'navigate' ? pageFromCopy(event) : fromServerOrCopy(event));
  }
});
