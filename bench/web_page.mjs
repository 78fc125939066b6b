// The web page's figures beside their targets: load to the first complete
// chart, key to canvas updated (measured in the page, from the key event to
// the frame drawn), and the size of what the page loads. Run by
// bench/web_page.sh, which builds the page and installs puppeteer-core.
import fs from 'node:fs';
import path from 'node:path';

import {
  launchBrowser, openPage, scratchDir, serveSite, siteDir, waitForKeyWait,
} from '../tests/web/support.mjs';

const loads = 20;
const keys = 1000;

const percentile = (values, fraction) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)];
};
const median = (values) => percentile(values, 0.5);

const site = await serveSite();
const browser = await launchBrowser();
try {
  const page = await openPage(browser, site.origin, scratchDir('bench'));
  const firstFrameMs = [];
  for (let i = 0; i < loads; ++i) {
    await page.reload();
    await waitForKeyWait(page);
    firstFrameMs.push(await page.evaluate(() => window.Module.page.timing.firstFrameAt));
  }

  await page.evaluate(() => { window.Module.page.timing.keyToFrameMs = []; });
  const cycle = ['1', '2', '3', '+', '-', '4', '5', '6', '0', '+'];
  for (let i = 0; i < keys; ++i) {
    await page.keyboard.press(cycle[i % cycle.length]);
    await waitForKeyWait(page);
  }
  const keyToFrameMs = await page.evaluate(() => window.Module.page.timing.keyToFrameMs);

  const siteBytes = fs.readdirSync(siteDir).reduce((sum, name) => sum + fs.statSync(path.join(siteDir, name)).size, 0);
  const rows = [
    ['page load to the first complete chart, median of ' + loads, median(firstFrameMs), 300, 'ms'],
    ['page load to the first complete chart, slowest', Math.max(...firstFrameMs), 300, 'ms'],
    [`key to canvas updated, p99 of ${keyToFrameMs.length}`, percentile(keyToFrameMs, 0.99), 2, 'ms'],
    ['key to canvas updated, median', median(keyToFrameMs), 2, 'ms'],
    ['index.html, page.js, morvilka.js and .wasm', siteBytes / 1000, 400, 'KB'],
  ];
  console.log('figure | measured | target | met?');
  for (const [figure, value, target, unit] of rows) {
    console.log(`${figure} | ${value.toFixed(2)} ${unit} | <= ${target} ${unit} | ${value <= target ? 'yes' : 'NO'}`);
  }
} finally {
  await browser.close();
  site.server.close();
}
