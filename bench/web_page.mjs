// The web page's figures beside their floors (bench/web_floor.html, the
// least a page must do) and their targets, in one run where the page and
// its floor take turns: load to the first complete chart against a page that
// fetches one frame and paints it; key to the end of the page's key handling
// (from the key event to the frame drawn and its bookkeeping, where the
// browser may paint) against a page that paints only the changed area, and,
// for what the spoken status line costs, against one that also says a line
// of status in a live region; for what the page's own markup costs, the
// load floor again inside it; the size of what the page loads; and the
// reload with the server gone, from the service worker's copy. Run by bench/web_page.sh, which builds the page
// and installs puppeteer-core.
import fs from 'node:fs';
import path from 'node:path';

import {
  launchBrowser, nativeRun, openPage, scratchCopy, scratchDir, serveSite, siteDir, waitForKeyWait,
} from '../tests/web/support.mjs';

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
// floor's script in place of its own, and nothing preloaded.
const floorHtml = fs.readFileSync(path.join(benchDir, 'web_floor.html'), 'utf8');
const floorScript = floorHtml.slice(floorHtml.indexOf('<script>'), floorHtml.indexOf('</script>') + '</script>'.length);
const pageHtml = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8')
  .replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, '').replace(/<link rel="preload"[^>]*>/g, '');
if (pageHtml.includes('<script') || !pageHtml.includes('</body>')) throw new Error('index.html has changed its shape');
fs.writeFileSync(path.join(served, 'floor-in-page.html'), pageHtml.replace('</body>', `${floorScript}\n</body>`));
const siteBytes = fs.readdirSync(siteDir).reduce((sum, name) => sum + fs.statSync(path.join(siteDir, name)).size, 0);

// Both the page and its floor are served cross-origin isolated: only then
// does performance.now() count in microseconds (5 us in Chromium) rather
// than in steps of 0.1 ms, too coarse for a key's handling.
const isolated = { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' };
const site = await serveSite(served, isolated);
const browser = await launchBrowser();
try {
  const dir = scratchDir('bench');
  const page = await openPage(browser, site.origin, dir);
  const floor = await openPage(browser, site.origin, dir, { url: `${site.origin}/floor.html?load` });
  await floor.waitForFunction(() => window.paintedAt > 0);
  const floorInPage = await openPage(browser, site.origin, dir, { url: `${site.origin}/floor-in-page.html?load` });
  await floorInPage.waitForFunction(() => window.paintedAt > 0);
  const speakingFloor = await openPage(browser, site.origin, dir, { url: `${site.origin}/floor.html?status` });
  await speakingFloor.waitForFunction(() => window.paintedAt > 0);
  if (!await page.evaluate(() => window.crossOriginIsolated) || !await floor.evaluate(() => window.crossOriginIsolated)) {
    throw new Error('the page and its floor are not cross-origin isolated, so their clocks are coarse');
  }

  const firstFrameMs = [];
  const floorLoadMs = [];
  const floorInPageLoadMs = [];
  for (let i = 0; i < loads; ++i) {
    await page.reload();
    await waitForKeyWait(page);
    firstFrameMs.push(await page.evaluate(() => window.Module.page.timing.firstFrameAt));
    for (const [floorPage, loadMs] of [[floor, floorLoadMs], [floorInPage, floorInPageLoadMs]]) {
      await floorPage.reload();
      await floorPage.waitForFunction(() => window.paintedAt > 0);
      loadMs.push(await floorPage.evaluate(() => window.paintedAt));
    }
  }
  await floorInPage.close();

  await page.evaluate(() => { window.Module.page.timing.keyToFrameMs = []; });
  const cycle = ['1', '2', '3', '+', '-', '4', '5', '6', '0', '+'];
  for (let i = 0; i < keys; i += keysATurn) {
    await page.bringToFront();
    for (let k = i; k < i + keysATurn; ++k) {
      await page.keyboard.press(cycle[k % cycle.length]);
      await waitForKeyWait(page);
    }
    for (const floorPage of [floor, speakingFloor]) {
      await floorPage.bringToFront();
      for (let k = i; k < i + keysATurn; ++k) await floorPage.keyboard.press(cycle[k % cycle.length]);
    }
  }
  const keyToFrameMs = await page.evaluate(() => window.Module.page.timing.keyToFrameMs);
  const floorKeyMs = await floor.evaluate(() => window.keyMs);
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

  const ratio = (value, base) => value / base;
  const rows = [
    [`load to the first complete chart, median of ${loads}`, median(firstFrameMs), median(floorLoadMs), 1.2],
    [`key to the end of its handling, p99 of ${keyToFrameMs.length}`, percentile(keyToFrameMs, 0.99),
      percentile(floorKeyMs, 0.99), 1.2],
  ];
  console.log('figure | measured | floor | ratio | target | met?');
  for (const [figure, value, base, target] of rows) {
    const times = ratio(value, base);
    const met = times <= target ? 'yes' : 'NO';
    const measured = `${value.toFixed(2)} ms | ${base.toFixed(2)} ms | ${times.toFixed(2)} x`;
    console.log(`${figure} | ${measured} | <= ${target} x | ${met}`);
  }
  const plain = [
    ['load of the floor inside the page\'s markup', median(floorInPageLoadMs), median(floorLoadMs), null],
    ['load beside the floor inside the page\'s markup', median(firstFrameMs), median(floorInPageLoadMs), null],
    ['key to the end of its handling, median', median(keyToFrameMs), median(floorKeyMs), null],
    ['key p99 of the floor that also says its status', percentile(speakingFloorKeyMs, 0.99),
      percentile(floorKeyMs, 0.99), null],
    ['key p99 beside the floor that also says its status', percentile(keyToFrameMs, 0.99),
      percentile(speakingFloorKeyMs, 0.99), null],
    [`reload with the server gone, median of ${offlineLoads}`, median(offlineMs), null, 300],
    ['reload with the server gone, slowest', Math.max(...offlineMs), null, 300],
    ['all files of the page', siteBytes / 1000, null, 400],
  ];
  for (const [figure, value, base, target] of plain) {
    const unit = figure.startsWith('all files') ? 'KB' : 'ms';
    const floorText = base === null ? '-' : `${base.toFixed(2)} ${unit}`;
    const ratioText = base === null ? '-' : `${ratio(value, base).toFixed(2)} x`;
    const targetText = target === null ? '-' : `<= ${target} ${unit}`;
    const met = target === null ? '-' : (value <= target ? 'yes' : 'NO');
    console.log(`${figure} | ${value.toFixed(2)} ${unit} | ${floorText} | ${ratioText} | ${targetText} | ${met}`);
  }
} finally {
  await browser.close();
  await site.stop();
}
