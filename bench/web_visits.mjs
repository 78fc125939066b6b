// The page's visits beside their floors, as a user opens it, in one run
// where the page and its floors take turns: the first visit (a new browser
// context each time: nothing cached, no service worker) to the first painted
// chart, against bench/web_floor.html fetching its one frame and painting
// it; the repeat visit (a reload), against the same floor kept by a
// cache-first service worker of its own; and the repeat visit again with
// every answer of the server 50 ms late. MORVILKA_SITES=DIR,DIR,... measures
// several builds of the site side by side (each on an origin of its own),
// to compare a change with what came before it. Run by bench/web_page.sh
// after bench/web_page.mjs.
import fs from 'node:fs';
import path from 'node:path';

import { seenOnScreen } from './seen_on_screen.mjs';
import { launchBrowser, nativeRun, scratchCopy, scratchDir, serveSite, siteDir } from '../tests/web/support.mjs';

const loads = 20;
const lateMs = 50;
const benchDir = path.dirname(new URL(import.meta.url).pathname);
const median = (values) => [...values].sort((a, b) => a - b)[Math.ceil(values.length / 2) - 1];

const siteDirs = (process.env.MORVILKA_SITES ?? siteDir).split(',');
const servedSites = siteDirs.map((dir) => scratchCopy(dir, 'visits-site'));
// The floor's folder: its page, which with ?keep registers its worker, the
// worker, and the frame.
const floorDir = scratchDir('visits-floor');
const floorHtml = fs.readFileSync(path.join(benchDir, 'web_floor.html'), 'utf8');
fs.writeFileSync(path.join(floorDir, 'floor.html'), floorHtml.replace('</body>',
  "<script>if (location.search.includes('keep')) navigator.serviceWorker.register('floor-sw.js');</script>\n</body>"));
fs.writeFileSync(path.join(floorDir, 'floor-sw.js'), `
self.addEventListener('install', (event) => event.waitUntil(caches.open('floor')
  .then((cache) => cache.addAll(['floor.html', 'floor-frame.bin']))));
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => event.respondWith(caches.match(event.request,
  { cacheName: 'floor', ignoreSearch: true }).then((kept) => kept ?? fetch(event.request))));
`);
const { picture } = nativeRun(scratchDir('visits-frame'), ['new.dat'], []);
const colours = Buffer.alloc(48);
picture.palette.copy(colours, 0, 0, 48);
fs.writeFileSync(path.join(floorDir, 'floor-frame.bin'), Buffer.concat([colours, picture.indices]));

const isolated = { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' };
const late = { ms: 0 };
const sites = await Promise.all([...servedSites, floorDir].map((dir) => serveSite(dir, isolated, late)));
const labels = [...siteDirs, 'floor'];
const kinds = [...servedSites.map(() => 'page'), 'floor'];
const urls = [...sites.slice(0, -1).map((site) => `${site.origin}/`), `${sites.at(-1).origin}/floor.html?load`];
const browser = await launchBrowser();
const painted = (page) => page.waitForFunction(() => window.seen?.firstPaintedAt > 0, { timeout: 20000 });
const paintedAt = (page) => page.evaluate(() => window.seen.firstPaintedAt);
async function opened(kind, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1300, height: 1040 });
  await page.evaluateOnNewDocument(seenOnScreen, kind);
  await page.bringToFront();
  await page.goto(url);
  await painted(page);
  return page;
}
try {
  const rows = [];
  const first = labels.map(() => []);
  for (let i = 0; i < loads; ++i) {
    for (let k = 0; k < urls.length; ++k) {
      const visited = await opened(kinds[k], urls[k]);
      first[k].push(await paintedAt(visited));
      await visited.browserContext().close();
    }
  }
  rows.push([`first visit, median of ${loads}`, first]);
  // One visit each that leaves the service worker in charge.
  const kept = [];
  for (let k = 0; k < urls.length; ++k) {
    const visited = await opened(kinds[k], kinds[k] === 'floor' ? `${urls[k]}&keep` : urls[k]);
    await visited.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    kept.push(visited);
  }
  for (const ms of [0, lateMs]) {
    late.ms = ms;
    const repeat = labels.map(() => []);
    for (let i = 0; i < loads; ++i) {
      for (let k = 0; k < kept.length; ++k) {
        await kept[k].bringToFront();
        await kept[k].reload();
        await painted(kept[k]);
        repeat[k].push(await paintedAt(kept[k]));
      }
    }
    rows.push([`repeat visit, the server ${ms} ms late, median of ${loads}`, repeat]);
  }
  console.log(`visit | ${labels.slice(0, -1).join(' | ')} | floor`);
  for (const [what, times] of rows) {
    const floorMs = median(times.at(-1));
    const cells = times.slice(0, -1).map((t) => `${median(t).toFixed(1)} ms (${(median(t) / floorMs).toFixed(2)} x)`);
    console.log(`${what} | ${cells.join(' | ')} | ${floorMs.toFixed(1)} ms`);
  }
} finally {
  await browser.close();
  await Promise.all(sites.map((site) => site.stop()));
}
