// The web page in a headless browser against the native program: for the same
// file and keys the canvas must equal the native headless screenshot pixel
// for pixel, and the download the native save byte for byte. Also the reload
// prompt and the restore from local storage (one set per file of each tab,
// an offer gone once another tab took it), storage the browser refuses, file
// names the page must hold apart, downloads the browser refuses and the save
// dialog, an empty and an unreadable file, a file that is no pattern (a box
// asks before its first save), undo and redo, leaving without saving,
// Picture and Table, a table imported, the keypad with NumLock on and off, Esc in full
// screen, the browser's own shortcuts, and that the page loads nothing from
// anywhere else. pageTests(engine) defines them all for one browser;
// chromium.test.mjs and firefox.test.mjs run them, in scripts/test.sh (stage
// web) after `scripts/web.sh --no-serve` and the native build; `npm test`
// here runs them by hand.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {
  assertCanvasIs, canvasRgb, digit, downloaded, dragFile, engineTests, firstDifference, keyCodes, nativeBinary,
  nativeRun, noSaveDialog, openPage, pagePoint, pressWithControl, repoDir, savesAsNative, scratchCopy, scratchDir,
  shownMessages, waitForKeyWait, waitForMessage,
} from './support.mjs';

export function pageTests(engine) {

  const { test, chromiumTest, session } = engineTests(engine);

  const { esc, plus, minus, undo, redo } = keyCodes;

  // A pattern with every type and codes no type has.
  const sampleBytes = Buffer.from('0123456' + '6543210' + '789' + '1'.repeat(173));
  // A file that does not look like a pattern: codes no digit gives, and too short.
  const notPatternBytes = Buffer.from('0123456' + '6543210' + '7?/' + '1'.repeat(150));

  // Puppeteer key names and the codes the window sends for them.
  const typedKeys = [
    ['3', [digit(3)]], ['5', [digit(5)]], ['-', [minus]], ['-', [minus]], ['0', [digit(0)]],
    ['NumpadAdd', [plus]], ['NumpadSubtract', [minus]], ['6', [digit(6)]], ['ArrowUp', [0, 72]],
    ['a', ['a'.charCodeAt(0)]], ['+', [plus]], ['+', [plus]], ['1', [digit(1)]], ['4', [digit(4)]],
  ];

  async function typeKeys(page, keys) {
    for (const [key] of keys) await page.keyboard.press(key);
    await waitForKeyWait(page);
  }

  // The offers of codes kept from gone pages: [name, why] for each row.
  function offersShown(page) {
    return page.$$eval('#restore .offer', (rows) => rows.map((row) => [row.querySelector('.offer-name').textContent,
      row.querySelector('.offer-why').textContent]));
  }

  // Accepts every dialog of `page` (the leave prompt, a question) and keeps
  // their types, in order, in the array it returns.
  function acceptDialogs(page) {
    const types = [];
    page.on('dialog', async (dialog) => {
      types.push(dialog.type());
      await dialog.accept();
    });
    return types;
  }

  const notSavedWhy = 'were not saved when the page was left.';
  const downloadedWhy = 'went to a download the page could not see arrive.';

  // Clicks `button` ('restore' or 'discard') in the offer row number `index`;
  // a restore waits until the editor runs on the restored codes.
  async function answerOffer(page, index, button) {
    const rows = await page.$$('#restore .offer');
    await (await rows[index].$(`.offer-${button}`)).click();
    if (button === 'restore') await page.waitForFunction(() => window.Module.page.run.unsaved === true);
    await waitForKeyWait(page);
  }

  async function openThroughChooser(page, file) {
    const chooser = await page.$('#open');
    await chooser.uploadFile(file);
    const name = path.basename(file);
    await page.waitForFunction((wanted) => window.Module.page.run.name === wanted, {}, name);
    await waitForKeyWait(page);
  }

  test('the start screen of a new file, and nothing loaded from elsewhere', async () => {
    const dir = scratchDir('new');
    const page = await openPage(session.browser, session.site.origin, dir);
    const native = nativeRun(dir, ['new.dat'], []);
    await assertCanvasIs(page, native, 'new file');
    assert.equal(await page.title(), 'morvilka - new.dat');
    for (const address of page.loaded) assert.ok(address.startsWith(`${session.site.origin}/`), `loaded ${address}`);
    // A picture of the page for a look, one per engine, since both engines run at once.
    fs.mkdirSync(path.join(repoDir, 'build-web'), { recursive: true });
    await page.setViewport({ width: 900, height: 580 });
    await page.screenshot({ path: path.join(repoDir, `build-web/web-page-${engine}.png`) });
    await page.close();
  });

  test('a file opened with the chooser, keys typed, Esc: screen and download as the native program', async () => {
    const dir = scratchDir('chooser');
    const pageDir = scratchDir('chooser-page');
    const input = path.join(pageDir, 'SAMPLE.DAT');
    fs.writeFileSync(input, sampleBytes);
    fs.writeFileSync(path.join(dir, 'SAMPLE.DAT'), sampleBytes);
    const page = await openPage(session.browser, session.site.origin, dir);

    await openThroughChooser(page, input);
    await assertCanvasIs(page, nativeRun(scratchCopy(dir, 'start'), ['SAMPLE.DAT', 'SAMPLE.DAT'], []), 'opened');

    await typeKeys(page, typedKeys);
    const keyCodes = typedKeys.flatMap(([, codes]) => codes);
    const native = nativeRun(dir, ['SAMPLE.DAT', 'SAMPLE.DAT'], keyCodes);
    await assertCanvasIs(page, native, 'after the keys');

    const saved = await savesAsNative(page, dir, 'SAMPLE.DAT');

    // The editor goes on with the saved file at the record the keys left
    // current (14, whose point is (343, 224)), and a second save works too.
    // The chart is the saved file's start screen but for that record's
    // highlight, the status lines and record 0's square, as "+" 14 times leaves them.
    await waitForKeyWait(page);
    const again = scratchDir('chooser-again');
    fs.writeFileSync(path.join(again, 'SAMPLE.DAT'), saved);
    const fresh = nativeRun(scratchCopy(again, 'chooser-fresh'), ['SAMPLE.DAT', 'SAMPLE.DAT'], []);
    const walked = nativeRun(again, ['SAMPLE.DAT', 'SAMPLE.DAT'], Array(14).fill(plus));
    const rgb = Buffer.from(fresh.picture.rgb);
    for (const [left, top, right, bottom] of [[0, 0, 71, 31], [424, 236, 430, 242], [340, 221, 346, 227]]) {
      for (let y = top; y <= bottom; ++y) {
        walked.picture.rgb.copy(rgb, 3 * (y * 640 + left), 3 * (y * 640 + left), 3 * (y * 640 + right + 1));
      }
    }
    await assertCanvasIs(page, { picture: { rgb } }, 'after the save');
    await typeKeys(page, [['2', [digit(2)]]]);
    fs.unlinkSync(path.join(dir, 'SAMPLE.DAT'));
    await page.keyboard.press('Escape');
    const second = await downloaded(dir, 'SAMPLE.DAT');
    const savedText = saved.toString('latin1');
    assert.equal(second.toString('latin1'), `${savedText.slice(0, 14)}2${savedText.slice(15)}`);
    await page.close();
  });

  // A page with downloads of their own, on ODD.DAT (notPatternBytes) opened
  // with the chooser and changed by a 3; `dir` holds ODD.DAT for a native
  // run, `pageDir` the chooser's files.
  async function openNotPatternAndChange(name) {
    const dir = scratchDir(name);
    const pageDir = scratchDir(`${name}-page`);
    const downloads = scratchDir(`${name}-downloads`);
    fs.writeFileSync(path.join(pageDir, 'ODD.DAT'), notPatternBytes);
    fs.writeFileSync(path.join(dir, 'ODD.DAT'), notPatternBytes);
    const page = await openPage(session.browser, session.site.origin, downloads);
    page.on('dialog', (dialog) => dialog.accept());
    await openThroughChooser(page, path.join(pageDir, 'ODD.DAT'));
    await typeKeys(page, [['3', [digit(3)]]]);
    return { dir, pageDir, downloads, page };
  }

  test('a file that is no pattern: Esc asks in a box first, another key goes on editing, Enter saves', async () => {
    const { dir, downloads, page } = await openNotPatternAndChange('not-pattern');
    const native = nativeRun(dir, ['ODD.DAT', 'ODD.DAT'], [digit(3)]);
    const askedFirst = async (what) => {
      await page.keyboard.press('Escape');
      await waitForKeyWait(page);
      assert.notEqual(firstDifference(await canvasRgb(page), native.picture.rgb), null, `${what}: no box`);
      assert.deepEqual(fs.readdirSync(downloads), [], `${what}: something was downloaded`);
    };
    await askedFirst('the first Esc');
    await page.keyboard.press('n');
    await waitForKeyWait(page);
    await assertCanvasIs(page, native, 'after the box, the chart as it was');
    await askedFirst('the second Esc');
    await page.keyboard.press('Enter');
    assert.deepEqual(await downloaded(downloads, 'ODD.DAT'), fs.readFileSync(path.join(dir, 'ODD.DAT')));
    // The page's lines say that the file on the disk stays, and name no path of the page's memory.
    const lines = await page.$eval('#messages', (element) => element.textContent);
    assert.match(lines, /stays as it is in the file on your disk/);
    assert.doesNotMatch(lines, /\/files\/|morvilka-old/);
    // Once let through, the session's next save does not ask again.
    await waitForKeyWait(page);
    fs.unlinkSync(path.join(downloads, 'ODD.DAT'));
    await typeKeys(page, [['4', [digit(4)]]]);
    await page.keyboard.press('Escape');
    assert.equal((await downloaded(downloads, 'ODD.DAT'))[1], '4'.charCodeAt(0));
    await page.close();
  });

  test('a file that is no pattern, changed, then another file opened: it opens, with its own title, and nothing is downloaded', async () => {
    const { dir, pageDir, downloads, page } = await openNotPatternAndChange('not-pattern-leave');
    fs.writeFileSync(path.join(pageDir, 'OTHER.DAT'), sampleBytes);
    await openThroughChooser(page, path.join(pageDir, 'OTHER.DAT'));
    fs.writeFileSync(path.join(dir, 'OTHER.DAT'), sampleBytes);
    await assertCanvasIs(page, nativeRun(dir, ['OTHER.DAT', 'OTHER.DAT'], []), 'the file opened');
    assert.deepEqual(fs.readdirSync(downloads), [], 'the file left was downloaded');
    // The title's note was the file's that was left.
    assert.equal(await page.title(), 'morvilka - OTHER.DAT');
    await page.close();
  });

  test('the mouse: a marker, a legend row, the wheel, as the keys they stand for', async () => {
    const dir = scratchDir('mouse');
    const page = await openPage(session.browser, session.site.origin, dir);
    const click = async (x, y, button = 'left') => {
      const point = await pagePoint(page, x, y);
      await page.mouse.click(point.x, point.y, { button });
      await waitForKeyWait(page);
    };
    // The wheel turns where the pointer is: on the chart (Firefox's driver
    // forgets the place of a click).
    const wheel = async (deltaY) => {
      const point = await pagePoint(page, 600, 100);
      await page.mouse.move(point.x, point.y);
      await page.mouse.wheel({ deltaY });
      await waitForKeyWait(page);
    };
    await click(347, 236);              // record 1's point, next to the current record 0: as +
    await click(20, 407);               // the legend row of type 3: as 3
    await wheel(100);                   // towards the user: as +
    await wheel(100);
    await wheel(-100);                  // away: as -
    await click(427, 239, 'right');     // another button on record 0: nothing
    await click(20, 420);               // the legend row of type 4: as 4
    await click(600, 100);              // nowhere: nothing
    await click(38, 440);               // the last column of type 5's sample: as 5
    await click(39, 456);               // just right of type 6's sample: nothing
    const native = nativeRun(dir, ['new.dat'], [plus, digit(3), plus, plus, minus, digit(4), digit(5)]);
    await assertCanvasIs(page, native, 'after the mouse');
    // A new file saved for the first time.
    await savesAsNative(page, dir, 'new.dat');
    await page.close();
  });

  test('the palette chosen on the page: the native --palette picture, kept for the next visit', async () => {
    const dir = scratchDir('palette');
    const page = await openPage(session.browser, session.site.origin, dir);
    const options = await page.$$eval('#palette option', (elements) => elements.map((element) => element.value));
    assert.deepEqual(options, ['vga', 'colorblind']);
    await typeKeys(page, [['1', [digit(1)]], ['2', [digit(2)]], ['5', [digit(5)]]]);
    await page.select('#palette', 'colorblind');
    const keys = [digit(1), digit(2), digit(5)];
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], keys, ['--palette=colorblind']), 'colorblind');
    await page.select('#palette', 'vga');
    // One name on a file that holds codes would keep it and end with status 2.
    fs.unlinkSync(path.join(dir, 'new.dat'));
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], keys), 'back to vga');
    await page.select('#palette', 'colorblind');
    page.on('dialog', (dialog) => dialog.accept());
    await page.reload();
    await waitForKeyWait(page);
    assert.equal(await page.$eval('#palette', (element) => element.value), 'colorblind');
    fs.unlinkSync(path.join(dir, 'new.dat'));
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], [], ['--palette=colorblind']), 'after the reload');
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });

  // Keypad presses as a keyboard sends them, NumLock on or off, with or without
  // Shift (which swaps the two meanings), and the codes the window sends for them.
  // Puppeteer has no NumLock, so the page is given the events themselves.
  const keypadPresses = [
    [{ code: 'Numpad8', key: 'ArrowUp', numLock: false, shift: false }, [0, 72]],
    [{ code: 'Numpad3', key: '3', numLock: false, shift: true }, [digit(3)]],
    [{ code: 'Numpad5', key: 'Clear', numLock: false, shift: false }, []],
    [{ code: 'Numpad4', key: '4', numLock: true, shift: false }, [digit(4)]],
    [{ code: 'Numpad6', key: 'ArrowRight', numLock: true, shift: true }, [0, 77]],
    [{ code: 'Numpad2', key: '2', numLock: true, shift: false }, [digit(2)]],
  ];

  test('keypad digits with NumLock on, moves with it off, as the native program takes their codes', async () => {
    const dir = scratchDir('keypad');
    const page = await openPage(session.browser, session.site.origin, dir);
    await page.evaluate((presses) => {
      for (const { code, key, numLock, shift } of presses) {
        document.dispatchEvent(new KeyboardEvent('keydown', {
          code, key, shiftKey: shift, modifierNumLock: numLock, bubbles: true, cancelable: true,
        }));
      }
    }, keypadPresses.map(([press]) => press));
    await waitForKeyWait(page);
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], keypadPresses.flatMap(([, codes]) => codes)), 'keypad');
    await page.close();
  });

  test('F11 and Alt+Enter toggle full screen and give the editor no key', async () => {
    const dir = scratchDir('fullscreen');
    const page = await openPage(session.browser, session.site.origin, dir);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.equal(await page.$eval('#bar', (element) => getComputedStyle(element).display), 'none');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await waitForKeyWait(page);
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], []), 'after full screen');
    await page.close();
  });

  // Full screen hides the status line, so Ctrl+Q asks in a box drawn over
  // the chart, between screen pixels (63, 175) and (576, 304); another key
  // (5) closes it and sets nothing, and the chart is as it was; so does the
  // box's button "Go on editing", over (360, 276) to (567, 295).
  test('in full screen Ctrl+Q asks in a box over the chart, which another key or its button closes', async () => {
    const dir = scratchDir('fullscreen-box');
    const page = await openPage(session.browser, session.site.origin, dir);
    const before = nativeRun(dir, ['new.dat'], []);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await waitForKeyWait(page);
    for (const close of ['key', 'button']) {
      await pressWithControl(page, 'KeyQ');
      await waitForKeyWait(page);
      const shown = await canvasRgb(page);
      const changed = [];
      for (let i = 0; i < shown.length; i += 3) {
        if (shown[i] === before.picture.rgb[i] && shown[i + 1] === before.picture.rgb[i + 1] &&
          shown[i + 2] === before.picture.rgb[i + 2]) continue;
        changed.push([(i / 3) % 640, Math.floor(i / 3 / 640)]);
      }
      const xs = changed.map(([x]) => x);
      const ys = changed.map(([, y]) => y);
      assert.deepEqual([Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)], [63, 175, 576, 304],
        `the box (closed by its ${close})`);
      if (close === 'key') {
        await page.keyboard.press('5');
      } else {
        const button = await pagePoint(page, 464, 285);
        await page.mouse.click(button.x, button.y);
      }
      await waitForKeyWait(page);
      await assertCanvasIs(page, before, `after the box closed by its ${close}`);
    }
    await page.close();
  });

  // The page's own lines are in the bar, which full screen hides: there
  // they come in a box too. Chromium keeps Esc in full screen, so Esc saves
  // there and the page says where the file went; a key then closes the box
  // and does nothing else.
  chromiumTest('in full screen the page\'s lines come in a box, which a key closes', async () => {
    const dir = scratchDir('fullscreen-notice');
    const page = await openPage(session.browser, session.site.origin, dir);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await typeKeys(page, [['3', [digit(3)]]]);
    await page.keyboard.press('Escape');
    await downloaded(dir, 'new.dat');
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.match(await page.$eval('#notice-text', (element) => element.textContent), /new\.dat/);
    const shown = await page.$eval('#notice', (element) => element.getBoundingClientRect().width);
    assert.ok(shown > 0, 'the box is not shown');
    await page.keyboard.press('5');
    await page.waitForFunction(() => document.getElementById('notice').hidden);
    await waitForKeyWait(page);
    assert.match(await page.$eval('#status', (element) => element.textContent), /^record 1: .*type 0$/);
    await page.close();
  });

  // Chromium lets the page keep Esc in full screen (the keyboard lock), so
  // Esc saves there; Firefox takes Esc to leave full screen, and the page
  // then says that Esc did not save. Either way the next Esc saves.
  test('Esc in full screen saves, or the page says it left full screen instead', async () => {
    const dir = scratchDir('fullscreen-esc');
    const page = await openPage(session.browser, session.site.origin, dir);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await typeKeys(page, [['3', [digit(3)]]]);
    nativeRun(dir, ['new.dat'], [digit(3)]);
    await savesAsNative(page, dir, 'new.dat', async () => {
      await page.keyboard.press('Escape');
      if (engine !== 'firefox') return;
      await page.waitForFunction(() => document.fullscreenElement === null);
      await waitForMessage(page, 'Esc again');
      assert.equal(fs.existsSync(path.join(dir, 'new.dat')), false, 'saved on leaving full screen');
      await page.keyboard.press('Escape');
    });
    await page.close();
  });

  // The browser keeps its shortcuts that the editor has no use for (find,
  // the page's zoom, a function key); the editor's keys and plain keys stay
  // the page's. The codes go to the program either way.
  test('the browser keeps its shortcuts the editor has no use for', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('shortcuts'));
    await page.evaluate(() => {
      window.keptByPage = [];
      window.addEventListener('keydown', (event) => {
        if (!['Alt', 'Control'].includes(event.key)) window.keptByPage.push(event.defaultPrevented);
      });
    });
    const presses = [
      [['Control'], 'KeyF', false], [['Control'], 'Equal', false], [['Alt'], 'KeyD', false], [[], 'F3', false],
      [['Control'], 'KeyZ', true], [['Control'], 'KeyY', true], [[], 'ArrowUp', true], [[], 'Digit4', true],
      [[], ' ', true], [[], 'KeyA', true],
    ];
    for (const [held, key] of presses) {
      for (const modifier of held) await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      for (const modifier of held) await page.keyboard.up(modifier);
    }
    await waitForKeyWait(page);
    assert.deepEqual(await page.evaluate(() => window.keptByPage), presses.map(([, , kept]) => kept));
    await page.close();
  });

  test('opening another file with unsaved edits asks first', async () => {
    const dir = scratchDir('ask');
    const pageDir = scratchDir('ask-page');
    fs.writeFileSync(path.join(pageDir, 'OTHER.DAT'), sampleBytes);
    const page = await openPage(session.browser, session.site.origin, dir);
    await typeKeys(page, [['5', [digit(5)]]]);
    const answers = [false, true];
    const asked = [];
    page.on('dialog', async (dialog) => {
      asked.push(dialog.message());
      await (answers.shift() ? dialog.accept() : dialog.dismiss());
    });
    const chooser = await page.$('#open');
    await chooser.uploadFile(path.join(pageDir, 'OTHER.DAT'));
    for (let waited = 0; asked.length === 0 && waited < 5000; waited += 20) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.equal(asked.length, 1, 'no question before opening another file');
    await waitForKeyWait(page);
    assert.equal(await page.evaluate(() => window.Module.page.run.name), 'new.dat', 'kept after "no"');
    await assertCanvasIs(page, nativeRun(scratchDir('ask-kept'), ['new.dat'], [digit(5)]), 'kept');
    await openThroughChooser(page, path.join(pageDir, 'OTHER.DAT'));
    assert.deepEqual(asked, Array(2).fill('new.dat has edits that were not saved. Open OTHER.DAT anyway?'));
    fs.writeFileSync(path.join(dir, 'OTHER.DAT'), sampleBytes);
    await assertCanvasIs(page, nativeRun(dir, ['OTHER.DAT', 'OTHER.DAT'], []), 'opened after "yes"');
    await page.close();
  });

  test('the offer of unsaved codes stays while another file is edited and saved', async () => {
    const dir = scratchDir('offer');
    const page = await openPage(session.browser, session.site.origin, dir);
    page.on('dialog', (dialog) => dialog.accept());
    await typeKeys(page, [['2', [digit(2)]], ['2', [digit(2)]]]);
    await page.reload();
    await waitForKeyWait(page);
    await typeKeys(page, [['6', [digit(6)]]]);
    await page.keyboard.press('Escape');
    await downloaded(dir, 'new.dat');
    await waitForKeyWait(page);
    assert.equal(await page.$eval('#restore', (element) => element.hidden), false);
    await page.reload();
    await waitForKeyWait(page);
    await page.waitForFunction(() => document.querySelectorAll('#restore .offer').length === 2);
    const shown = await offersShown(page);
    assert.deepEqual([...shown].sort(), [['new.dat', downloadedWhy], ['new.dat', notSavedWhy]]);
    await answerOffer(page, shown.findIndex(([, why]) => why === notSavedWhy), 'restore');
    const offered = scratchDir('offer-native');
    fs.writeFileSync(path.join(offered, 'new.dat'), `22${'0'.repeat(188)}`);
    await assertCanvasIs(page, nativeRun(offered, ['new.dat', 'new.dat'], []), 'the codes of the first visit');
    await page.close();
  });

  test('a file dropped on the page opens like one chosen', async () => {
    const dir = scratchDir('drop');
    const page = await openPage(session.browser, session.site.origin, dir);
    await dragFile(page, 'drop', 'DROPPED.DAT', sampleBytes.toString('latin1'));
    await page.waitForFunction(() => window.Module.page.run.name === 'DROPPED.DAT');
    await waitForKeyWait(page);
    fs.writeFileSync(path.join(dir, 'DROPPED.DAT'), sampleBytes);
    await assertCanvasIs(page, nativeRun(dir, ['DROPPED.DAT', 'DROPPED.DAT'], []), 'dropped');
    await page.close();
  });

  test('an empty file: the same chart and the same (empty) save', async () => {
    const dir = scratchDir('empty');
    const pageDir = scratchDir('empty-page');
    fs.writeFileSync(path.join(pageDir, 'EMPTY.DAT'), '');
    fs.writeFileSync(path.join(dir, 'EMPTY.DAT'), '');
    const page = await openPage(session.browser, session.site.origin, dir);
    await openThroughChooser(page, path.join(pageDir, 'EMPTY.DAT'));
    const keys = [['+', [plus]], ['+', [plus]], ['4', [digit(4)]]];
    await typeKeys(page, keys);
    const native = nativeRun(dir, ['EMPTY.DAT', 'EMPTY.DAT'], keys.flatMap(([, codes]) => codes));
    await assertCanvasIs(page, native, 'empty file');
    await savesAsNative(page, dir, 'EMPTY.DAT');
    await page.close();
  });

  // Chromium only: the file is taken away between the choice and the read
  // through the DevTools protocol, which Firefox does not speak.
  const unreadable = 'a file the browser cannot read: the message on the page, the chart from zeros, then two saves';
  chromiumTest(unreadable, async () => {
    const dir = scratchDir('unreadable');
    const page = await openPage(session.browser, session.site.origin, dir);
    const gone = path.join(scratchDir('unreadable-page'), 'GONE.DAT');
    // The file is chosen, then taken away before the page reads it.
    const cdp = await page.createCDPSession();
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#open' });
    await cdp.send('DOM.setFileInputFiles', { files: [gone], nodeId });
    await page.waitForFunction(() => window.Module.page.run.name === 'GONE.DAT');
    await waitForKeyWait(page);
    const native = nativeRun(dir, ['GONE.DAT', 'GONE.DAT'], []);
    await assertCanvasIs(page, native, 'unreadable file');
    const shown = await shownMessages(page);
    assert.match(shown, /Error in QEV-position file GONE\.DAT!/);
    assert.match(native.output, /Error in QEV-position file GONE\.DAT!/);

    // The save goes ahead (there was nothing to keep), and the run after it,
    // which reads what was saved, saves again: the refusal to replace a file
    // that could not be read belongs to the first run only.
    await typeKeys(page, [['4', [digit(4)]]]);
    nativeRun(dir, ['GONE.DAT', 'GONE.DAT'], [digit(4)]);
    await savesAsNative(page, dir, 'GONE.DAT');
    await waitForKeyWait(page);
    // The save kept the place (record 1): + and 2 set record 2.
    await typeKeys(page, [['+', [plus]], ['2', [digit(2)]]]);
    nativeRun(dir, ['GONE.DAT', 'GONE.DAT'], [plus, plus, digit(2)]);
    const second = await savesAsNative(page, dir, 'GONE.DAT');
    assert.equal(second.toString('latin1'), `402${'0'.repeat(187)}`);
    await page.close();
  });

  test('leaving with unsaved edits asks first; the reload offers the codes back', async () => {
    const dir = scratchDir('reload');
    const page = await openPage(session.browser, session.site.origin, dir);
    const keys = [['3', [digit(3)]], ['+', [plus]], ['6', [digit(6)]]];
    await typeKeys(page, keys);
    const dialogs = acceptDialogs(page);
    await page.reload();
    assert.deepEqual(dialogs, ['beforeunload']);
    await waitForKeyWait(page);
    assert.deepEqual(await offersShown(page), [['new.dat', notSavedWhy]]);

    await answerOffer(page, 0, 'restore');
    nativeRun(dir, ['new.dat'], keys.flatMap(([, codes]) => codes));
    const restored = scratchDir('reload-restored');
    fs.copyFileSync(path.join(dir, 'new.dat'), path.join(restored, 'new.dat'));
    await assertCanvasIs(page, nativeRun(restored, ['new.dat', 'new.dat'], []), 'restored');

    // The restored codes are still unsaved until Esc, which saves them.
    const saved = await savesAsNative(page, dir, 'new.dat');
    await waitForKeyWait(page);
    dialogs.length = 0;
    await page.reload();
    assert.deepEqual(dialogs, [], 'no prompt once everything was saved');
    await waitForKeyWait(page);
    // The page cannot see a download arrive: those codes stay offered, as
    // downloaded, until discarded.
    await page.waitForSelector('#restore .offer');
    assert.deepEqual(await offersShown(page), [['new.dat', downloadedWhy]]);
    await answerOffer(page, 0, 'restore');
    await assertCanvasIs(page, nativeRun(restored, ['new.dat', 'new.dat'], []), 'the downloaded codes');
    assert.deepEqual(Buffer.from(await page.evaluate(() => Array.from(window.Module.page.unsavedEntry.codes))), saved);
    await page.reload();
    await waitForKeyWait(page);
    await page.waitForSelector('#restore .offer');
    await answerOffer(page, 0, 'discard');
    await page.reload();
    await waitForKeyWait(page);
    assert.equal(await page.$eval('#restore', (element) => element.hidden), true, 'offered after Discard');
    await page.close();
  });

  // A browser that refuses local storage: full (every write refused) or
  // blocked site data (every access refused).
  const refusedStorage = [
    ['full', () => {
      Storage.prototype.setItem = () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    }, 'the browser\'s storage for this page is full'],
    ['blocked', () => {
      Object.defineProperty(window, 'localStorage', {
        configurable: true,
        get() { throw new DOMException('Access is denied for this document.', 'SecurityError'); },
      });
    }, 'the browser keeps no data for this page'],
    ['missing', () => {
      Object.defineProperty(window, 'localStorage', { configurable: true, get() { return null; } });
    }, 'the browser keeps no data for this page'],
  ];

  for (const [what, refuse, why] of refusedStorage) {
    test(`${what} local storage: the editor works on, Esc saves, the page says once it keeps nothing`, async () => {
      const dir = scratchDir(`storage-${what}`);
      const page = await openPage(session.browser, session.site.origin, dir, { beforeLoad: refuse });
      await assertCanvasIs(page, nativeRun(dir, ['new.dat'], []), 'the start screen');
      const keys = [['3', [digit(3)]], ['+', [plus]], ['6', [digit(6)]]];
      await typeKeys(page, keys);
      // One name on a file that holds codes would keep it and end with status 2.
      fs.unlinkSync(path.join(dir, 'new.dat'));
      await assertCanvasIs(page, nativeRun(dir, ['new.dat'], keys.flatMap(([, codes]) => codes)), 'after the keys');
      const saved = await savesAsNative(page, dir, 'new.dat');
      await waitForKeyWait(page);
      // The save kept the place: 2 sets record 3.
      await typeKeys(page, [['2', [digit(2)]]]);
      fs.unlinkSync(path.join(dir, 'new.dat'));
      await page.keyboard.press('Escape');
      const savedText = saved.toString('latin1');
      assert.equal((await downloaded(dir, 'new.dat')).toString('latin1'),
        `${savedText.slice(0, 3)}2${savedText.slice(4)}`);
      const shown = await shownMessages(page);
      const warning = `Codes not saved cannot be kept for a reload (${why}): save before leaving the page.`;
      assert.equal(shown.split(warning).length - 1, 1, `said once: ${shown}`);
      assert.match(shown, /and the browser keeps no data for it: leave the page only once the file is there\./);
      assert.doesNotMatch(shown, /keeps these codes to offer back/);
      // Nothing but the download holds these codes, which the page cannot see arrive.
      const dialogs = acceptDialogs(page);
      await page.reload();
      assert.deepEqual(dialogs, ['beforeunload']);
      await page.close();
    });
  }

  // Names the in-memory file system cannot take as they are, and the name the
  // page edits and saves such a file as; each opened as a dropped file and
  // restored from an entry kept by a gone page (one in the earlier single entry).
  const awkwardNames = [
    ['tmp', 'tmp', 'morvilka.unsaved.gone.tmp'], ['dev', 'dev', 'morvilka.unsaved.gone.dev'],
    ['home', 'home', 'morvilka.unsaved.gone.home'], ['proc', 'proc', 'morvilka.unsaved.gone.proc'],
    ['..', 'unnamed.dat', 'morvilka.unsaved.gone...'], ['a/b.dat', 'a_b.dat', 'morvilka.unsaved.gone.a/b.dat'],
    ['', 'unnamed.dat', 'morvilka.unsaved'],
  ];

  test('awkward file names: edited and saved under a name the page can hold, never a frozen page', async () => {
    for (const [name, edited, key] of awkwardNames) {
      const dir = scratchDir('names');
      const page = await openPage(session.browser, session.site.origin, dir);
      page.on('dialog', (dialog) => dialog.accept());
      await dragFile(page, 'drop', name, sampleBytes.toString('latin1'));
      await page.waitForFunction((wanted) => window.Module.page.run.name === wanted, {}, edited);
      await waitForKeyWait(page);
      fs.writeFileSync(path.join(dir, edited), sampleBytes);
      await assertCanvasIs(page, nativeRun(scratchCopy(dir, 'names-start'), [edited, edited], []), `"${name}" opened`);
      if (edited !== name) {
        const shown = await shownMessages(page);
        const said = `"${name}" cannot name a file here; it is edited and saved as ${edited}.`;
        assert.ok(shown.includes(said), shown);
      }
      await typeKeys(page, [['4', [digit(4)]]]);
      nativeRun(dir, [edited, edited], [digit(4)]);
      await savesAsNative(page, dir, edited);

      await page.evaluate((storedKey, fileName, text) => {
        localStorage.setItem(storedKey, JSON.stringify({ name: fileName, bytes: text }));
      }, key, name, `5${sampleBytes.toString('latin1').slice(1)}`);
      await page.reload();
      await waitForKeyWait(page);
      await page.waitForFunction((wanted) => [...document.querySelectorAll('#restore .offer-name')]
        .some((element) => element.textContent === wanted), {}, name);
      const shown = await offersShown(page);
      await answerOffer(page, shown.findIndex(([offered, why]) => offered === name && why === notSavedWhy), 'restore');
      assert.equal(await page.evaluate(() => window.Module.page.run.name), edited);
      const restored = scratchDir('names-restored');
      fs.writeFileSync(path.join(restored, edited), `5${sampleBytes.toString('latin1').slice(1)}`);
      await assertCanvasIs(page, nativeRun(restored, [edited, edited], []), `"${name}" restored`);
      await page.close();
    }
  });

  // Sets how the context of `page` treats downloads, through a browser
  // session; returns the browser's download events there as they come, and a
  // promise that resolves when the first download ends (its final state).
  async function watchDownloads(page, behavior, dir) {
    const cdp = await session.browser.target().createCDPSession();
    const events = [];
    let ended = null;
    const end = new Promise((resolve) => { ended = resolve; });
    cdp.on('Browser.downloadWillBegin', (event) => events.push(['begin', event.suggestedFilename]));
    cdp.on('Browser.downloadProgress', (event) => {
      if (event.state === 'inProgress') return;
      events.push([event.state]);
      ended();
    });
    await cdp.send('Browser.setDownloadBehavior', {
      behavior, downloadPath: dir, browserContextId: page.browserContext().id, eventsEnabled: true,
    });
    return { events, end };
  }

  // Chromium only: the refusal is set through the DevTools protocol.
  chromiumTest('a download the browser refuses: not said to be saved, the codes offered back', async () => {
    const dir = scratchDir('denied');
    const page = await openPage(session.browser, session.site.origin, dir);
    const downloads = await watchDownloads(page, 'deny', dir);
    const keys = [['2', [digit(2)]], ['+', [plus]], ['5', [digit(5)]]];
    await typeKeys(page, keys);
    await page.keyboard.press('Escape');
    await waitForKeyWait(page);
    await waitForMessage(page, 'downloads');
    await downloads.end;
    assert.deepEqual(downloads.events, [['begin', 'new.dat'], ['canceled']], 'the browser refused the download');
    assert.deepEqual(fs.readdirSync(dir), []);
    const shown = await shownMessages(page);
    assert.doesNotMatch(shown, /Saved/);
    assert.match(shown, /new\.dat \(190 bytes\) went to the browser's downloads\. The page cannot see whether/);
    await page.reload();
    await waitForKeyWait(page);
    await page.waitForSelector('#restore .offer');
    assert.deepEqual(await offersShown(page), [['new.dat', downloadedWhy]]);
    await answerOffer(page, 0, 'restore');
    const native = scratchDir('denied-native');
    nativeRun(native, ['new.dat'], keys.flatMap(([, codes]) => codes));
    await assertCanvasIs(page, nativeRun(native, ['new.dat', 'new.dat'], []), 'the codes of the refused download');
    await page.close();
  });

  // The Save button in Chromium opens the save dialog (headless Chromium has
  // none to show, so it is cancelled), and without one downloads the file.
  // Firefox has no save dialog: the second case is its only one.
  const saveButtonCases = [
    ['the save dialog, cancelled', null],
    ['no save dialog', noSaveDialog],
  ];

  for (const [what, beforeLoad] of saveButtonCases) {
    (beforeLoad ? test : chromiumTest)(`the Save button with ${what}`, async () => {
      const dir = scratchDir('save-button');
      const page = await openPage(session.browser, session.site.origin, dir, { beforeLoad });
      await typeKeys(page, [['6', [digit(6)]]]);
      nativeRun(dir, ['new.dat'], [digit(6)]);
      if (beforeLoad) {
        await savesAsNative(page, dir, 'new.dat', () => page.click('#save'));
        await waitForMessage(page, 'downloads');
        await page.close();
        return;
      }
      await page.click('#save');
      await waitForMessage(page, 'not saved');
      await waitForKeyWait(page);
      const shown = await shownMessages(page);
      assert.match(shown, /new\.dat was not saved: the save was cancelled\. Its codes are kept as not saved\./);
      const dialogs = acceptDialogs(page);
      await page.reload();
      assert.deepEqual(dialogs, ['beforeunload'], 'still unsaved after the cancelled save');
      await waitForKeyWait(page);
      await page.waitForSelector('#restore .offer');
      assert.deepEqual(await offersShown(page), [['new.dat', notSavedWhy]]);
      await answerOffer(page, 0, 'restore');
      const restored = scratchDir('save-button-restored');
      fs.copyFileSync(path.join(dir, 'new.dat'), path.join(restored, 'new.dat'));
      await assertCanvasIs(page, nativeRun(restored, ['new.dat', 'new.dat'], []), 'the codes of the cancelled save');
      await page.close();
    });
  }

  // Two tabs, the second on `otherFile` (null: the new file as well): each
  // tab's codes are kept, and offered back once that tab is gone.
  const twoTabCases = [['different files', 'OTHER.DAT'], ['the same new file', null]];

  for (const [what, otherFile] of twoTabCases) {
    test(`two tabs with ${what}: both sets of unsaved codes are offered back`, async () => {
      const dir = scratchDir('tabs');
      const first = await openPage(session.browser, session.site.origin, dir);
      const second = await openPage(session.browser, session.site.origin, dir, { context: first.browserContext() });
      for (const tab of [first, second]) tab.on('dialog', (dialog) => dialog.accept());
      const otherName = otherFile ?? 'new.dat';
      const otherWords = otherFile ? [otherFile, otherFile] : ['new.dat'];
      if (otherFile) {
        const pageDir = scratchDir('tabs-page');
        fs.writeFileSync(path.join(pageDir, otherFile), sampleBytes);
        await openThroughChooser(second, path.join(pageDir, otherFile));
      }
      await typeKeys(first, [['2', [digit(2)]]]);
      await typeKeys(second, [['5', [digit(5)]], ['+', [plus]], ['5', [digit(5)]]]);
      // What each tab would have saved.
      const firstDir = scratchDir('tabs-first');
      nativeRun(firstDir, ['new.dat'], [digit(2)]);
      const secondDir = scratchDir('tabs-second');
      if (otherFile) fs.writeFileSync(path.join(secondDir, otherFile), sampleBytes);
      nativeRun(secondDir, otherWords, [digit(5), plus, digit(5)]);

      await first.reload();
      await waitForKeyWait(first);
      await first.waitForSelector('#restore .offer');
      assert.deepEqual(await offersShown(first), [['new.dat', notSavedWhy]], 'the open tab\'s codes are not offered');
      await second.close();
      await first.waitForFunction(() => document.querySelectorAll('#restore .offer').length === 2);
      assert.deepEqual(await offersShown(first), [['new.dat', notSavedWhy], [otherName, notSavedWhy]]);

      await answerOffer(first, 1, 'restore');
      await assertCanvasIs(first, nativeRun(secondDir, [otherName, otherName], []), 'the second tab\'s codes');
      await answerOffer(first, 0, 'restore');
      await assertCanvasIs(first, nativeRun(firstDir, ['new.dat', 'new.dat'], []), 'the first tab\'s codes');
      await first.close();
    });
  }

  // Three tabs: the first leaves unsaved codes, both others offer them; once
  // one restores them, the other's offer goes, so they cannot come back twice.
  test('codes restored in one tab are no longer offered in another', async () => {
    const dir = scratchDir('stale-offer');
    const gone = await openPage(session.browser, session.site.origin, dir);
    gone.on('dialog', (dialog) => dialog.accept());
    await typeKeys(gone, [['4', [digit(4)]]]);
    await gone.waitForFunction(() => Object.keys(localStorage).some((key) => key.startsWith('morvilka.unsaved.')));
    const context = gone.browserContext();
    const tabs = [];
    for (let tab = 0; tab < 2; ++tab) tabs.push(await openPage(session.browser, session.site.origin, dir, { context }));
    await gone.close({ runBeforeUnload: true });
    for (const tab of tabs) await tab.waitForFunction(() => document.querySelectorAll('#restore .offer').length === 1);
    await answerOffer(tabs[0], 0, 'restore');
    await tabs[1].waitForFunction(() => document.getElementById('restore').hidden);
    assert.deepEqual(await offersShown(tabs[1]), []);
    for (const tab of tabs) await tab.close();
  });

  // Esc saves once: again with nothing changed it downloads nothing, and
  // each note shows once however often Esc is pressed.
  test('Esc twice and more: one download, each note once', async () => {
    const dir = scratchDir('esc-again');
    const page = await openPage(session.browser, session.site.origin, dir);
    await typeKeys(page, [['3', [digit(3)]]]);
    await page.keyboard.press('Escape');
    assert.equal((await downloaded(dir, 'new.dat')).toString('latin1'), `3${'0'.repeat(189)}`);
    fs.unlinkSync(path.join(dir, 'new.dat'));
    for (let again = 0; again < 3; ++again) {
      await waitForKeyWait(page);
      await page.keyboard.press('Escape');
    }
    await page.waitForFunction(() => document.getElementById('messages').textContent.includes('nothing was downloaded'));
    await waitForKeyWait(page);
    assert.equal(fs.existsSync(path.join(dir, 'new.dat')), false);
    const shown = await page.$eval('#messages', (messages) => messages.textContent);
    assert.equal(shown.split('nothing was downloaded').length, 2, shown);
    assert.equal(shown.split('went to the browser\'s downloads').length, 2, shown);
    await page.close();
  });

  // A tab opened before another hears of the codes the later one keeps, and
  // offers them once that tab is closed.
  test('a tab opened earlier offers the codes a later tab left', async () => {
    const dir = scratchDir('earlier-tab');
    const earlier = await openPage(session.browser, session.site.origin, dir);
    const later = await openPage(session.browser, session.site.origin, dir, { context: earlier.browserContext() });
    later.on('dialog', (dialog) => dialog.accept());
    await typeKeys(later, [['5', [digit(5)]]]);
    await later.waitForFunction(() => Object.keys(localStorage).some((key) => key.startsWith('morvilka.unsaved.')));
    assert.deepEqual(await offersShown(earlier), [], 'not while the later tab is open');
    await later.close({ runBeforeUnload: true });
    await earlier.waitForFunction(() => document.querySelectorAll('#restore .offer').length === 1);
    assert.deepEqual(await offersShown(earlier), [['new.dat', notSavedWhy]]);
    const native = scratchDir('earlier-tab-native');
    nativeRun(native, ['new.dat'], [digit(5)]);
    await answerOffer(earlier, 0, 'restore');
    await assertCanvasIs(earlier, nativeRun(native, ['new.dat', 'new.dat'], []), 'the later tab\'s codes');
    await earlier.close();
  });

  test('the same codes downloaded on two visits are offered back once', async () => {
    const dir = scratchDir('twice');
    const page = await openPage(session.browser, session.site.origin, dir);
    for (let visit = 0; visit < 2; ++visit) {
      await page.keyboard.press('Escape');
      await downloaded(dir, 'new.dat');
      fs.unlinkSync(path.join(dir, 'new.dat'));
      await waitForKeyWait(page);
      await page.reload();
      await waitForKeyWait(page);
      await page.waitForSelector('#restore .offer');
    }
    // Both visits' copies are looked at once one of them is dropped from storage.
    await page.waitForFunction(() => Object.keys(localStorage).filter((key) => key.startsWith('morvilka.unsaved.'))
      .length === 1);
    assert.deepEqual(await offersShown(page), [['new.dat', downloadedWhy]]);
    await page.close();
  });

  // Picture and Table download what the native program writes for a file
  // holding the codes on the page: --render=NAME.svg in the chosen palette,
  // and --export=NAME.csv, byte for byte; and the canvas as a PNG.
  test('Picture and Table: the native SVG and CSV of the codes being edited, and the canvas', async () => {
    const dir = scratchDir('figure');
    const pageDir = scratchDir('figure-page');
    const input = path.join(pageDir, 'chart.dat');
    fs.writeFileSync(input, '0123456'.repeat(27) + '7');
    const page = await openPage(session.browser, session.site.origin, dir);
    await openThroughChooser(page, input);
    await typeKeys(page, [['3', [digit(3)]], ['5', [digit(5)]], ['+', [plus]], ['6', [digit(6)]]]);
    const codes = Buffer.from(await page.evaluate(() => Array.from(window.Module.page.notedCodes)));
    const nativeDir = scratchDir('figure-native');
    fs.writeFileSync(path.join(nativeDir, 'chart.dat'), codes);

    for (const palette of ['vga', 'colorblind']) {
      await page.select('#palette', palette);
      await page.click('#picture');
      const svg = await downloaded(dir, 'chart.svg');
      const png = await downloaded(dir, 'chart.png');
      execFileSync(nativeBinary, [`--palette=${palette}`, '--render=chart.svg', 'chart.dat'], { cwd: nativeDir });
      const nativeSvg = fs.readFileSync(path.join(nativeDir, 'chart.svg'));
      assert.equal(svg.toString('utf8'), nativeSvg.toString('utf8'), `${palette}: the SVG`);
      assert.deepEqual(svg, nativeSvg);
      // An RGB(A) PNG of the canvas's size.
      assert.equal(png.toString('latin1', 1, 4), 'PNG');
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [640, 480]);
      fs.unlinkSync(path.join(dir, 'chart.svg'));
      fs.unlinkSync(path.join(dir, 'chart.png'));
    }

    await page.click('#table');
    const csv = await downloaded(dir, 'chart.csv');
    execFileSync(nativeBinary, ['--export=chart.csv', 'chart.dat'], { cwd: nativeDir });
    assert.deepEqual(csv, fs.readFileSync(path.join(nativeDir, 'chart.csv')));
    await page.close();
  });

  // The pattern's notes beside the chart: the legend's squares in the
  // palette's colours, and the Picture the figure the native program draws
  // for a file whose sidecar says the same, byte for byte; kept for the next
  // visit.
  test('the pattern\'s notes: the legend, and the Picture the native figure with that sidecar', async () => {
    const dir = scratchDir('notes');
    const pageDir = scratchDir('notes-page');
    const input = path.join(pageDir, 'chart.dat');
    fs.writeFileSync(input, '0123456'.repeat(27) + '0');
    const page = await openPage(session.browser, session.site.origin, dir);
    await openThroughChooser(page, input);
    await page.click('#notes-toggle');
    assert.equal(await page.$eval('#notes', (notes) => notes.hidden), false, 'the Legend button shows the notes');
    // A field gives the program what it holds when it loses the focus.
    await page.type('#pattern-name', '24-2 Gr\u00fcn');
    await page.keyboard.press('Tab');
    await page.select('#pattern-eye', 'left');
    await page.type('[data-type-name="1"]', 'catch trial');
    await page.keyboard.press('Tab');
    const swatches = await page.$$eval('[data-swatch]', (all) => all.map((swatch) => swatch.style.backgroundColor));
    assert.deepEqual(swatches, ['rgb(255, 255, 255)', 'rgb(170, 0, 170)', 'rgb(85, 85, 255)', 'rgb(0, 170, 170)',
      'rgb(0, 170, 0)', 'rgb(255, 255, 85)', 'rgb(255, 85, 85)']);
    const codes = Buffer.from(await page.evaluate(() => Array.from(window.Module.page.notedCodes)));
    assert.equal(codes.toString('latin1'), fs.readFileSync(input, 'latin1'), 'the notes typed no codes');
    await page.click('#picture');
    const svg = await downloaded(dir, 'chart.svg');
    await downloaded(dir, 'chart.png');
    const nativeDir = scratchDir('notes-native');
    fs.writeFileSync(path.join(nativeDir, 'chart.dat'), codes);
    fs.writeFileSync(path.join(nativeDir, 'chart.dat.json'),
      '{"eye": "left", "name": "24-2 Gr\u00fcn", "types": {"1": "catch trial"}}');
    execFileSync(nativeBinary, ['--render=chart.svg', 'chart.dat'], { cwd: nativeDir });
    const nativeSvg = fs.readFileSync(path.join(nativeDir, 'chart.svg'));
    assert.equal(svg.toString('utf8'), nativeSvg.toString('utf8'));
    assert.deepEqual(svg, nativeSvg);
    assert.match(svg.toString('utf8'), /Left eye \(OS\)/);
    await page.reload();
    await waitForKeyWait(page);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('pattern-name').value,
      document.getElementById('pattern-eye').value, document.querySelector('[data-type-name="1"]').value]),
    ['24-2 Gr\u00fcn', 'left', 'catch trial'], 'the notes of the last visit');
    await page.close();
  });

  // Notes kept from the last visit name the pattern and its eye in the
  // page's title and bar as the window's title does, from the first chart
  // on; a save downloads beside the codes the sidecar that the native save
  // writes, byte for byte, and again only when the notes changed: an Esc
  // with nothing changed downloads neither file.
  test('the pattern\'s notes: restored ones in the title, and the native sidecar downloaded when they changed',
    async () => {
      const dir = scratchDir('notes-save');
      const nativeDir = scratchDir('notes-save-native');
      const name = '24-2 Gr\u00fcn';
      const kept = JSON.stringify({ eye: 'left', name, types: { 1: 'catch trial' } });
      const page = await openPage(session.browser, session.site.origin, dir,
        { beforeLoad: `localStorage.setItem('morvilka.notes', ${JSON.stringify(kept)});` });
      const shownTitle = () => page.evaluate(() => [document.title,
        document.getElementById('pattern-words').textContent]);
      assert.deepEqual(await shownTitle(), [`morvilka - new.dat - ${name}, left eye`, `${name}, left eye`]);
      fs.writeFileSync(path.join(nativeDir, 'types.txt'), '1=catch trial\n');
      const files = ['new.dat', 'new.dat.json'].map((file) => path.join(dir, file));
      // Each save: the keys typed, the eye chosen before, the downloads it makes.
      for (const [keys, eye, wanted] of [[[['3', [digit(3)]]], 'left', files], [[], 'left', []],
        [[], 'right', files.slice(1)]]) {
        if (eye !== await page.$eval('#pattern-eye', (choice) => choice.value)) {
          await page.select('#pattern-eye', eye);
          assert.deepEqual(await shownTitle(), [`morvilka - new.dat - ${name}, ${eye} eye`, `${name}, ${eye} eye`]);
        }
        await page.focus('#screen');
        await typeKeys(page, keys);
        await page.keyboard.press('Escape');
        for (const file of wanted) await downloaded(dir, path.basename(file));
        if (wanted.length === 0) await waitForMessage(page, 'nothing was downloaded');
        await waitForKeyWait(page);
        assert.deepEqual(files.filter((file) => fs.existsSync(file)), wanted, `${eye}, ${keys.length} keys`);
        if (wanted.includes(files[1])) {
          fs.writeFileSync(path.join(nativeDir, 'in.dat'), `3${'0'.repeat(189)}`);
          nativeRun(nativeDir, ['in.dat', 'out.dat'], [], [`--eye=${eye}`, `--name=${name}`, '--types=types.txt']);
          assert.deepEqual(fs.readFileSync(files[1]), fs.readFileSync(path.join(nativeDir, 'out.dat.json')));
        }
        for (const file of wanted) fs.unlinkSync(file);
      }
      const shown = await shownMessages(page);
      assert.equal(shown.split('are in new.dat.json').length, 2, shown);
      await page.close();
    });

  test('Start from a standard grid: the native --preset file for either eye, and the line it says', async () => {
    const dir = scratchDir('grid');
    const nativeDir = scratchDir('grid-native');
    const page = await openPage(session.browser, session.site.origin, dir);
    const menu = await page.$$eval('#grid option', (options) => options.map((option) => option.value));
    assert.deepEqual(menu, ['', '24-2 right', '24-2 left', '24-2C right', '24-2C left', '30-2 right', '30-2 left',
      '10-2 right', '10-2 left', 'table']);
    for (const [choice, name, options] of [['24-2 right', '24-2-right.dat', []],
      ['10-2 left', '10-2-left.dat', ['--mirror']]]) {
      await page.select('#grid', choice);
      await page.waitForFunction((wanted) => window.Module.page.run.name === wanted, {}, name);
      await waitForKeyWait(page);
      const grid = choice.split(' ')[0];
      const native = spawnSync(nativeBinary, [`--preset=${grid}`, ...options, name], { cwd: nativeDir, encoding: 'utf8' });
      assert.equal(native.status, 0, native.stderr);
      const messages = await page.$eval('#messages', (log) => log.textContent);
      assert.ok(messages.includes(native.stderr.trim().replace(/^morvilka: /, '')), messages);
      // Not saved yet: Esc saves the native program's file.
      assert.equal(await page.evaluate(() => window.Module.page.run.unsaved), true);
      await page.keyboard.press('Escape');
      assert.deepEqual(await downloaded(dir, name), fs.readFileSync(path.join(nativeDir, name)));
      await waitForKeyWait(page);
    }
    await page.close();
  });

  // Import a table: with the snap, fill and placing chosen on the page, the
  // file Esc then saves, the report (shown and saved) and the lines said are
  // those of the native --import run with the same options, byte for byte.
  const tablesDir = path.join(repoDir, 'tests/data/tables');
  const importCases = [
    { settings: { snap: '3', fill: '0', placing: 'nearest' }, options: ['--snap=3', '--fill=0'] },
    { settings: { snap: '3', fill: '0', placing: 'one-to-one' }, options: ['--snap=3', '--assign=one-to-one', '--fill=0'] },
  ];

  async function importThroughChooser(page, table, settings = { snap: '', fill: '-1', placing: 'nearest' }) {
    if (await page.$eval('#import-panel', (panel) => panel.hidden)) await page.select('#grid', 'table');
    await page.select('#import-snap', settings.snap);
    await page.select('#import-fill', settings.fill);
    await page.select('#import-placing', settings.placing);
    await (await page.$('#import')).uploadFile(path.join(tablesDir, table));
  }

  const importPanel = (page) => page.evaluate(() => ({
    command: document.getElementById('import-command').textContent,
    said: document.getElementById('import-said').textContent,
    report: document.getElementById('import-report-text').hidden ? null
      : document.getElementById('import-report-text').textContent,
  }));

  test('Import a table: the native --import file, report and lines for the snap, fill and placing chosen', async () => {
    const dir = scratchDir('import');
    const nativeDir = scratchDir('import-native');
    fs.copyFileSync(path.join(tablesDir, '24-2-typed.csv'), path.join(nativeDir, '24-2-typed.csv'));
    const page = await openPage(session.browser, session.site.origin, dir);
    for (const { settings, options } of importCases) {
      const words = ['--import=24-2-typed.csv', ...options, '--report=24-2-typed-report.csv', '24-2-typed.dat'];
      const native = spawnSync(nativeBinary, words, { cwd: nativeDir, encoding: 'utf8' });
      assert.equal(native.status, 0, native.stderr);
      await importThroughChooser(page, '24-2-typed.csv', settings);
      // A new run of that name, not yet saved (the case before saved one).
      await page.waitForFunction(() => window.Module.page.run.name === '24-2-typed.dat' && window.Module.page.run.unsaved);
      await waitForKeyWait(page);
      const nativeReport = fs.readFileSync(path.join(nativeDir, '24-2-typed-report.csv'));
      assert.deepEqual(await importPanel(page), {
        command: `morvilka ${words.join(' ')}`, said: native.stderr.trimEnd(), report: nativeReport.toString('utf8'),
      }, settings.placing);
      await page.click('#import-report-save');
      assert.deepEqual(await downloaded(dir, '24-2-typed-report.csv'), nativeReport);
      // Esc saves the native program's file.
      await page.keyboard.press('Escape');
      assert.deepEqual(await downloaded(dir, '24-2-typed.dat'), fs.readFileSync(path.join(nativeDir, '24-2-typed.dat')),
        settings.placing);
      await waitForKeyWait(page);
      for (const name of ['24-2-typed.dat', '24-2-typed-report.csv']) fs.unlinkSync(path.join(dir, name));
    }
    await page.close();
  });

  test('Import a table the program refuses: its message shown, no report, the file edited kept', async () => {
    const dir = scratchDir('import-refused');
    const nativeDir = scratchDir('import-refused-native');
    fs.copyFileSync(path.join(tablesDir, 'no-type-column.csv'), path.join(nativeDir, 'no-type-column.csv'));
    const native = spawnSync(nativeBinary, ['--import=no-type-column.csv', '--report=no-type-column-report.csv',
      'no-type-column.dat'], { cwd: nativeDir, encoding: 'utf8' });
    assert.equal(native.status, 1, native.stderr);
    assert.match(native.stderr, /names no type column/);
    const page = await openPage(session.browser, session.site.origin, dir);
    await importThroughChooser(page, 'no-type-column.csv');
    await page.waitForSelector('#import-report:not([hidden])');
    const panel = await importPanel(page);
    assert.equal(panel.said, native.stderr.trimEnd());
    assert.equal(panel.report, null);
    assert.match(await page.$eval('#messages', (log) => log.textContent), /no-type-column\.csv was not imported/);
    assert.equal(await page.evaluate(() => window.Module.page.run.name), 'new.dat');
    await page.close();
  });

  // A record past the end of a short file before one that is set: the
  // table is what --export writes for the file that Esc saves then, where
  // the missing character stands for that record.
  test('Table of a short file with a later record set: what --export writes for the saved file', async () => {
    const dir = scratchDir('short-table');
    const pageDir = scratchDir('short-table-page');
    fs.writeFileSync(path.join(pageDir, 'short.dat'), '');
    const page = await openPage(session.browser, session.site.origin, dir);
    await openThroughChooser(page, path.join(pageDir, 'short.dat'));
    await typeKeys(page, [['+', [plus]], ['2', [digit(2)]]]);
    await page.click('#table');
    const csv = await downloaded(dir, 'short.csv');
    const nativeDir = scratchDir('short-table-native');
    const saved = Buffer.from(await page.evaluate(() => Array.from(window.Module.page.notedCodes)));
    fs.writeFileSync(path.join(nativeDir, 'short.dat'), saved);
    execFileSync(nativeBinary, ['--export=short.csv', 'short.dat'], { cwd: nativeDir });
    assert.equal(csv.toString('latin1'), fs.readFileSync(path.join(nativeDir, 'short.csv'), 'latin1'));
    await page.close();
  });

  // Ctrl+`key`, once the program has taken it.
  async function typeWithControl(page, key) {
    await pressWithControl(page, key);
    await waitForKeyWait(page);
  }

  const statusLine = (page) => page.$eval('#status', (element) => element.textContent);

  // Ctrl+Q twice; resolves once the page runs the file as last saved.
  async function leaveWithoutSaving(page) {
    await typeWithControl(page, 'KeyQ');
    await pressWithControl(page, 'KeyQ');
    await page.waitForFunction(() => window.Module.page.run.words === 2 && !window.Module.page.unsaved);
    await waitForKeyWait(page);
  }

  // The native program's start screen on `bytes` as new.dat.
  function nativeStartOn(bytes, stem) {
    const dir = scratchDir(stem);
    fs.writeFileSync(path.join(dir, 'new.dat'), bytes);
    return nativeRun(dir, ['new.dat', 'new.dat'], []);
  }

  test('undo and redo by keys; Save keeps the position and the history', async () => {
    const dir = scratchDir('undo');
    const page = await openPage(session.browser, session.site.origin, dir, { beforeLoad: noSaveDialog });
    await typeKeys(page, [['3', [digit(3)]], ['5', [digit(5)]]]);
    await typeWithControl(page, 'KeyZ');
    await assertCanvasIs(page, nativeRun(scratchDir('undo-native'), ['new.dat'], [digit(3), digit(5), undo]), 'undone');
    assert.equal(await statusLine(page), 'record 1: 4 degrees at 5 degrees, type 0');
    await typeWithControl(page, 'KeyY');
    const native = nativeRun(dir, ['new.dat'], [digit(3), digit(5), undo, redo]);
    await assertCanvasIs(page, native, 'redone');
    assert.equal(await statusLine(page), 'record 2: 8 degrees at 5 degrees, type 0');

    const saved = await savesAsNative(page, dir, 'new.dat', () => page.click('#save'));
    await waitForKeyWait(page);
    // The next run starts on record 2, and Ctrl+Z still takes back the 5 on record 1.
    assert.equal(await statusLine(page), 'record 2: 8 degrees at 5 degrees, type 0');
    const onSaved = scratchDir('undo-saved');
    fs.writeFileSync(path.join(onSaved, 'new.dat'), saved);
    await assertCanvasIs(page, nativeRun(scratchCopy(onSaved, 'undo-at-2'), ['new.dat', 'new.dat'], [plus, plus]),
      'after the save');
    await typeWithControl(page, 'KeyZ');
    await assertCanvasIs(page, nativeRun(onSaved, ['new.dat', 'new.dat'], [plus, plus, minus, digit(0), minus]),
      'undone after the save');
    fs.unlinkSync(path.join(dir, 'new.dat'));
    await page.click('#save');
    assert.equal((await downloaded(dir, 'new.dat')).toString('latin1'), `3${'0'.repeat(189)}`);
    await page.close();
  });

  test('Ctrl+Q asks, goes on with any other key, and twice drops the edits since the save', async () => {
    const dir = scratchDir('leave');
    const page = await openPage(session.browser, session.site.origin, dir);
    await typeKeys(page, [['4', [digit(4)]]]);
    await page.keyboard.press('Escape');
    const saved = await downloaded(dir, 'new.dat');
    // Had leaving downloaded anything, it would be the next new.dat.
    fs.unlinkSync(path.join(dir, 'new.dat'));
    await waitForKeyWait(page);
    await typeWithControl(page, 'KeyQ');
    assert.equal(await statusLine(page),
      'press Ctrl+Q again to leave without saving; any other key goes on editing');
    await typeKeys(page, [['6', [digit(6)]], ['6', [digit(6)]]]);
    assert.equal(await page.evaluate(() => window.Module.page.unsaved), true);
    assert.equal(await statusLine(page), 'record 3: 12.5 degrees at 5 degrees, type 0');
    await leaveWithoutSaving(page);
    // A new run on the file as saved, from record 0, with nothing to undo and nothing kept for a restore.
    const asSaved = nativeStartOn(saved, 'leave-native');
    await assertCanvasIs(page, asSaved, 'after leaving');
    await typeWithControl(page, 'KeyZ');
    await assertCanvasIs(page, asSaved, 'nothing to undo');
    // This tab's entry for new.dat no longer holds the 6s: it is back to the
    // copy of the download, which the page cannot see arrive.
    const entries = await page.evaluate(() => Object.keys(localStorage)
      .filter((key) => key.startsWith('morvilka.unsaved')).map((key) => JSON.parse(localStorage.getItem(key))));
    assert.deepEqual(entries, [{ name: 'new.dat', bytes: saved.toString('latin1'), downloaded: true }]);
    assert.match(await shownMessages(page),
      /Left new\.dat without saving; the edits since it was last saved are gone\./);
    // Leaving downloaded nothing: the next new.dat is this save.
    await typeKeys(page, [['+', [plus]], ['1', [digit(1)]]]);
    await page.keyboard.press('Escape');
    assert.equal((await downloaded(dir, 'new.dat')).toString('latin1'), `41${'0'.repeat(188)}`);
    await page.close();
  });

  // A save dialog where the user gives the file another name: the page says
  // which name the file was saved under.
  test('the save dialog under another name: said with that name', async () => {
    const dialogSavingAs = () => {
      window.showSaveFilePicker = async () => ({
        name: 'chosen.dat',
        createWritable: async () => ({
          write: async (bytes) => { window.dialogWrote = Array.from(bytes); },
          close: async () => {},
        }),
      });
    };
    const dir = scratchDir('dialog-name');
    const page = await openPage(session.browser, session.site.origin, dir, { beforeLoad: dialogSavingAs });
    await typeKeys(page, [['4', [digit(4)]]]);
    await page.click('#save');
    await page.waitForFunction(() => window.dialogWrote !== undefined);
    await waitForKeyWait(page);
    nativeRun(dir, ['new.dat'], [digit(4)]);
    assert.deepEqual(Buffer.from(await page.evaluate(() => window.dialogWrote)),
      fs.readFileSync(path.join(dir, 'new.dat')));
    assert.match(await shownMessages(page),
      /^Saved new\.dat \(\d+ bytes\) as chosen\.dat\.$/m);
    await page.close();
  });

  // Chromium only: Firefox has no save dialog.
  const cancelledDialog = 'a cancelled save dialog keeps the place and history; Ctrl+Q twice goes back to the save';
  chromiumTest(cancelledDialog, async () => {
    const dir = scratchDir('leave-cancelled');
    const page = await openPage(session.browser, session.site.origin, dir);
    await typeKeys(page, [['4', [digit(4)]]]);
    await page.keyboard.press('Escape');
    const saved = await downloaded(dir, 'new.dat');
    await waitForKeyWait(page);
    // Headless Chromium has no save dialog to show, so the Save button's is cancelled.
    await typeKeys(page, [['6', [digit(6)]], ['5', [digit(5)]]]);
    await typeWithControl(page, 'KeyZ');
    await page.click('#save');
    await waitForMessage(page, 'not saved');
    await waitForKeyWait(page);
    assert.equal(await page.evaluate(() => window.Module.page.unsaved), true);
    assert.equal(await statusLine(page), 'record 2: 8 degrees at 5 degrees, type 0');
    await typeWithControl(page, 'KeyZ');
    assert.equal(await statusLine(page), 'record 1: 4 degrees at 5 degrees, type 0');
    await typeWithControl(page, 'KeyY');
    await leaveWithoutSaving(page);
    // The file as the download left it, not as the cancelled save wrote it in the page's memory.
    await assertCanvasIs(page, nativeStartOn(saved, 'leave-cancelled-native'), 'after leaving');
    // Back at the last save, Esc has nothing new to hand the browser.
    fs.unlinkSync(path.join(dir, 'new.dat'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('messages').textContent.includes('nothing was downloaded'));
    await waitForKeyWait(page);
    assert.equal(fs.existsSync(path.join(dir, 'new.dat')), false);
    await page.close();
  });
}
