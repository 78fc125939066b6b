// The web page's figures beside their floors (bench/web_floor.html, the
// least a page must do) and their targets, in one run where the page and
// its floor take turns, each measured as a user sees it and the same way in
// both (seenOnScreen below): the first visit (a new browser profile: nothing
// cached, no service worker) to the first painted chart, against a page that
// fetches one frame and paints it; the repeat visit (a reload) to the same;
// and a key to the next painted frame, against a page that paints only the
// changed area. Then, as diagnostics with no target of their own: a key's
// handling alone (the page's own count, from the key event to where the
// browser may paint), beside the floor's handler; what the spoken status line
// costs (a floor that also says a line of status in a live region); the load
// floor inside the page's own markup; the reload with the server gone, from
// the service worker's copy; the size of what the page loads. Run by
// bench/web_page.sh, which builds the page and installs puppeteer-core.
import fs from 'node:fs';
import path from 'node:path';

import {
  launchBrowser, nativeRun, openPage, scratchCopy, scratchDir, serveSite, siteDir, waitForKeyWait,
} from '../tests/web/support.mjs';
import { seenOnScreen } from './seen_on_screen.mjs';

const loads = 20;
const keys = 1000;
const keysATurn = 50;
const offlineLoads = 10;
const benchDir = path.dirname(new URL(import.meta.url).pathname);

const percentile = (values, fraction) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)];
};
const median = (values) => percentile(values, 0.5);

// The site and the floor's files in one folder, served together.
const served = scratchCopy(siteDir, 'bench-site');
fs.copyFileSync(path.join(benchDir, 'web_floor.html'), path.join(served, 'floor.html'));
const { picture } = nativeRun(scratchDir('bench-frame'), ['new.dat'], []);
const colours = Buffer.alloc(48);
picture.palette.copy(colours, 0, 0, 48);
fs.writeFileSync(path.join(served, 'floor-frame.bin'), Buffer.concat([colours, picture.indices]));
// The load floor in the page's own markup and style: its index.html with the
// floor's script in place of its own, nothing preloaded, and no policy that
// would refuse the floor's inline script.
const floorHtml = fs.readFileSync(path.join(benchDir, 'web_floor.html'), 'utf8');
const floorScript = floorHtml.slice(floorHtml.indexOf('<script>'), floorHtml.indexOf('</script>') + '</script>'.length);
const pageHtml = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8')
  .replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, '').replace(/<link rel="preload"[^>]*>/g, '')
  .replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, '');
if (pageHtml.includes('<script') || !pageHtml.includes('</body>')) throw new Error('index.html has changed its shape');
fs.writeFileSync(path.join(served, 'floor-in-page.html'), pageHtml.replace('</body>', `${floorScript}\n</body>`));
const siteBytes = fs.readdirSync(siteDir).reduce((sum, name) => sum + fs.statSync(path.join(siteDir, name)).size, 0);

// Both the page and its floor are served cross-origin isolated: only then
// does performance.now() count in microseconds (5 us in Chromium) rather
// than in steps of 0.1 ms, too coarse for a key's handling.
const isolated = { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' };

const site = await serveSite(served, isolated);
const browser = await launchBrowser();
const painted = (page) => page.waitForFunction(() => window.seen?.firstPaintedAt > 0, { timeout: 20000 });
try {
  const dir = scratchDir('bench');
  // A page of the site, or a floor, in a browser context of its own (no
  // cache, no service worker yet), measured by seenOnScreen; resolves once
  // its first chart is painted.
  const opened = async (drawn, url) => {
    const context = await browser.createBrowserContext({
      downloadBehavior: { policy: 'allow', downloadPath: dir },
    });
    const page = await context.newPage();
    await page.setViewport({ width: 1300, height: 1040 });
    await page.evaluateOnNewDocument(seenOnScreen, drawn);
    await page.bringToFront();
    await page.goto(url);
    await painted(page);
    return page;
  };
  // The first visit: a new context each time, so nothing is cached.
  const firstVisitMs = [];
  const floorFirstVisitMs = [];
  for (let i = 0; i < loads; ++i) {
    for (const [drawn, url, times] of [['page', `${site.origin}/`, firstVisitMs],
      ['floor', `${site.origin}/floor.html?load`, floorFirstVisitMs]]) {
      const visited = await opened(drawn, url);
      times.push(await visited.evaluate(() => window.seen.firstPaintedAt));
      await visited.browserContext().close();
    }
  }

  const page = await opened('page', `${site.origin}/`);
  await waitForKeyWait(page);
  const floor = await opened('floor', `${site.origin}/floor.html?load`);
  const floorInPage = await opened('floor', `${site.origin}/floor-in-page.html?load`);
  const speakingFloor = await opened('floor', `${site.origin}/floor.html?status`);
  if (!await page.evaluate(() => window.crossOriginIsolated) || !await floor.evaluate(() => window.crossOriginIsolated)) {
    throw new Error('the page and its floor are not cross-origin isolated, so their clocks are coarse');
  }

  // The repeat visit: a reload, with the service worker's copy and the cache.
  const repeatVisitMs = [];
  const floorRepeatVisitMs = [];
  const floorInPageLoadMs = [];
  for (let i = 0; i < loads; ++i) {
    for (const [visited, times] of [[page, repeatVisitMs], [floor, floorRepeatVisitMs],
      [floorInPage, floorInPageLoadMs]]) {
      await visited.bringToFront();
      await visited.reload();
      await painted(visited);
      times.push(await visited.evaluate(() => window.seen.firstPaintedAt));
    }
    await waitForKeyWait(page);
  }
  await floorInPage.close();

  await page.evaluate(() => { window.Module.page.timing.keyToFrameMs = []; window.seen.keyToPaintMs = []; });
  for (const floorPage of [floor, speakingFloor]) await floorPage.evaluate(() => { window.seen.keyToPaintMs = []; });
  const cycle = ['1', '2', '3', '+', '-', '4', '5', '6', '0', '+'];
  for (let i = 0; i < keys; i += keysATurn) {
    await page.bringToFront();
    for (let k = i; k < i + keysATurn; ++k) {
      await page.keyboard.press(cycle[k % cycle.length]);
      await waitForKeyWait(page);
      await page.waitForFunction((count) => window.seen.keyToPaintMs.length >= count, {}, k + 1);
    }
    for (const floorPage of [floor, speakingFloor]) {
      await floorPage.bringToFront();
      for (let k = i; k < i + keysATurn; ++k) {
        await floorPage.keyboard.press(cycle[k % cycle.length]);
        await floorPage.waitForFunction((count) => window.seen.keyToPaintMs.length >= count, {}, k + 1);
      }
    }
  }
  const keyToPaintMs = await page.evaluate(() => window.seen.keyToPaintMs);
  const floorKeyToPaintMs = await floor.evaluate(() => window.seen.keyToPaintMs);
  const handlingMs = await page.evaluate(() => window.Module.page.timing.keyToFrameMs);
  const floorHandlingMs = await floor.evaluate(() => window.keyMs);
  const speakingFloorKeyMs = await speakingFloor.evaluate(() => window.keyMs);
  await page.close();
  await floor.close();
  await speakingFloor.close();

  // Offline: a visit puts the files in the service worker's copy; then the
  // server is gone and each reload comes from there.
  const offlineSite = await serveSite(served, isolated);
  const offline = await openPage(browser, offlineSite.origin, dir);
  await offline.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await offlineSite.stop();
  const offlineMs = [];
  for (let i = 0; i < offlineLoads; ++i) {
    await offline.reload();
    await waitForKeyWait(offline);
    offlineMs.push(await offline.evaluate(() => window.Module.page.timing.firstFrameAt));
  }
  await offline.close();

  const floorBytes = ['floor.html', 'floor-frame.bin'].reduce((sum, name) => sum + fs.statSync(path.join(served, name)).size, 0);
  // figure, unit, measured, floor, target ratio (or null), target value (or null)
  const rows = [
    [`first visit to the first painted chart, median of ${loads}`, 'ms', median(firstVisitMs),
      median(floorFirstVisitMs), 1.2, null],
    [`repeat visit to the first painted chart, median of ${loads}`, 'ms', median(repeatVisitMs),
      median(floorRepeatVisitMs), 1.2, null],
    [`key to the next painted frame, median of ${keyToPaintMs.length}`, 'ms', median(keyToPaintMs),
      median(floorKeyToPaintMs), 1.2, null],
    [`key to the next painted frame, p99 of ${keyToPaintMs.length}`, 'ms', percentile(keyToPaintMs, 0.99),
      percentile(floorKeyToPaintMs, 0.99), 1.2, null],
    ['diagnostic: key handling only, median', 'ms', median(handlingMs), median(floorHandlingMs), null, null],
    ['diagnostic: key handling only, p99', 'ms', percentile(handlingMs, 0.99), percentile(floorHandlingMs, 0.99),
      null, null],
    ['diagnostic: key handling p99 of the floor that also says its status', 'ms',
      percentile(speakingFloorKeyMs, 0.99), percentile(floorHandlingMs, 0.99), null, null],
    ['diagnostic: repeat visit of the floor inside the page\'s markup', 'ms', median(floorInPageLoadMs),
      median(floorRepeatVisitMs), null, null],
    [`reload with the server gone, median of ${offlineLoads} (floor: the floor's repeat visit)`, 'ms',
      median(offlineMs), median(floorRepeatVisitMs), null, 300],
    ['reload with the server gone, slowest', 'ms', Math.max(...offlineMs), median(floorRepeatVisitMs), null, 300],
    ['all files of the page (floor: the floor\'s two files)', 'KB', siteBytes / 1000, floorBytes / 1000, null, 400],
  ];
  console.log('figure | measured | floor | ratio | target | met?');
  for (const [figure, unit, value, base, targetRatio, targetValue] of rows) {
    const times = value / base;
    let target = '- (diagnostic)';
    let met = '-';
    if (targetRatio !== null) {
      target = `<= ${targetRatio} x`;
      met = times <= targetRatio ? 'yes' : 'NO';
    } else if (targetValue !== null) {
      target = `<= ${targetValue} ${unit}`;
      met = value <= targetValue ? 'yes' : 'NO';
    }
    console.log(`${figure} | ${value.toFixed(2)} ${unit} | ${base.toFixed(2)} ${unit} | ${times.toFixed(2)} x | ${target} | ${met}`);
  }
} finally {
  await browser.close();
  await site.stop();
}
