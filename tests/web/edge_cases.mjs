// The page at the edges of its rules, each case where a user would meet a
// slip: the function keys the editor has no use for stay the browser's
// (F1 to F12 but F11, the full-screen key), a held full-screen key toggles once, the figures of a
// file whose name is only an extension keep that name, codes saved through
// the save dialog are not offered back after the tab closes, and the page
// loads with the server gone straight after its first visit. edgeTests(engine)
// defines them for one browser; chromium.test.mjs and firefox.test.mjs run them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {
  assertCanvasIs, digit, downloaded, engineTests, nativeRun, openPage, scratchCopy, scratchDir, serveSite, siteDir,
  waitForKeyWait,
} from './support.mjs';

export function edgeTests(engine) {

  const { test, session } = engineTests(engine);

  // Whether the page kept each key from the browser (preventDefault), in
  // the order pressed; a listener on window hears each key after the page.
  async function keptByPage(page, keys) {
    await page.evaluate(() => {
      window.keptByPage = [];
      window.addEventListener('keydown', (event) => window.keptByPage.push([event.key, event.defaultPrevented]));
    });
    for (const key of keys) await page.keyboard.press(key);
    await waitForKeyWait(page);
    return page.evaluate(() => window.keptByPage);
  }

  test('function keys up to F12, but F11, stay the browser\'s', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('function-keys'));
    // Not those that would act in the browser (F5 reloads, F6 and F7 move
    // the focus or ask about caret browsing).
    const keys = ['F1', 'F2', 'F3', 'F9', 'F10', 'F12'];
    assert.deepEqual(await keptByPage(page, keys), keys.map((key) => [key, false]));
    await page.close();
  });

  // A held key repeats its keydown; full screen follows the first only.
  test('holding the full-screen key toggles full screen once', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('held-f11'));
    await page.evaluate(() => {
      window.fullscreenChanges = 0;
      document.addEventListener('fullscreenchange', () => { window.fullscreenChanges += 1; });
    });
    await page.keyboard.down('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    for (let repeat = 0; repeat < 4; ++repeat) await page.keyboard.down('F11');
    await page.keyboard.up('F11');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null && window.fullscreenChanges >= 2);
    await waitForKeyWait(page);
    assert.equal(await page.evaluate(() => window.fullscreenChanges), 2, 'full screen went on and off more than once');
    await page.close();
  });

  // A name that is all extension, as ".dat", is a hidden file's whole name:
  // its figures and table add their own extension to it, and the browser,
  // which keeps no leading dot in a download's name, saves them as dat.svg,
  // dat.png and dat.csv.
  test('Picture and Table of a file named .dat: .dat.svg, .dat.png and .dat.csv', async () => {
    const dir = scratchDir('dot-name');
    const pageDir = scratchDir('dot-name-page');
    const input = path.join(pageDir, '.dat');
    fs.writeFileSync(input, '0123456');
    const page = await openPage(session.browser, session.site.origin, dir);
    await (await page.$('#open')).uploadFile(input);
    await page.waitForFunction(() => window.Module.page.run.name === '.dat');
    await waitForKeyWait(page);
    await page.click('#picture');
    await downloaded(dir, 'dat.svg');
    await downloaded(dir, 'dat.png');
    await page.click('#table');
    await downloaded(dir, 'dat.csv');
    assert.deepEqual(fs.readdirSync(dir).sort(), ['dat.csv', 'dat.png', 'dat.svg']);
    assert.match(await page.$eval('#messages', (element) => element.textContent),
      /Saved the picture as \.dat\.svg and the screen as \.dat\.png;/);
    await page.close();
  });

  // Codes that went to a download are offered back, as the page cannot see
  // it arrive; a save through the save dialog is confirmed, and after it
  // neither those nor the edits before it are offered to the next tab.
  test('codes saved through the save dialog are not offered back once the tab is closed', async () => {
    const dialogSaving = () => {
      window.showSaveFilePicker = async () => ({
        name: 'new.dat',
        createWritable: async () => ({
          write: async (bytes) => { window.dialogWrote = Array.from(bytes); },
          close: async () => {},
        }),
      });
    };
    const dir = scratchDir('saved-closed');
    const page = await openPage(session.browser, session.site.origin, dir, { beforeLoad: dialogSaving });
    const context = page.browserContext();
    await page.keyboard.press('3');
    await page.keyboard.press('Escape');
    await downloaded(dir, 'new.dat');
    await waitForKeyWait(page);
    await page.keyboard.press('5');
    await waitForKeyWait(page);
    await page.click('#save');
    await page.waitForFunction(() => window.dialogWrote !== undefined);
    await waitForKeyWait(page);
    await page.close({ runBeforeUnload: true });
    const next = await context.newPage();
    await next.goto(`${session.site.origin}/`);
    await waitForKeyWait(next);
    assert.equal(await next.$eval('#restore', (element) => element.hidden), true, 'codes offered after their save');
    assert.deepEqual(await next.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('morvilka.unsaved'))),
      []);
    await next.close();
  });

  // Straight after the first visit, with no visit between to fill the copy
  // again, the page loads from the service worker's copy and works.
  test('offline straight after the first visit: the page loads from the worker\'s copy', async () => {
    const copy = scratchCopy(siteDir, 'first-offline-site');
    const server = await serveSite(copy);
    const dir = scratchDir('first-offline');
    const page = await openPage(session.browser, server.origin, dir);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await server.stop();
    await page.reload();
    await waitForKeyWait(page);
    await page.keyboard.press('4');
    await waitForKeyWait(page);
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], [digit(4)]), 'offline');
    await page.close();
  });
}
