// The page for everyone, in a headless browser: the keyboard alone (the Tab
// order, Enter and Space on buttons, keys to the program only from the chart
// or from nowhere), what a screen reader is given (the status line, the
// names, axe-core's checks), a load from file://, with scripts turned off and
// with a file of the page's that does not arrive, a phone's touch screen, the
// size choice, offline use through the service worker, and the icon, the
// open file's name and the drop target.
// reachTests(engine) defines them for one browser; chromium.test.mjs and
// firefox.test.mjs run them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import {
  assertCanvasIs, codesOfGoneTab, digit, downloaded, dragFile, engineTests, keyCodes, nativeBinary, nativeRun,
  noSaveDialog, openPage, pagePoint, phoneViewport, pressWithControl, repoDir, savesAsNative, scratchCopy, scratchDir,
  serveSite, shownMessages, siteDir, waitForKeyWait,
} from './support.mjs';

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const { plus, minus, undo, redo } = keyCodes;

export function reachTests(engine) {

  const { test, chromiumTest, session } = engineTests(engine);

  // The focused element, by its id (the file input by its own), and whether
  // it shows a focus ring: the file input's shows on its label.
  const focusedControl = (page) => page.evaluate(() => {
    const focused = document.activeElement;
    const shown = focused.id === 'open' ? focused.parentElement : focused;
    const style = getComputedStyle(shown);
    const ring = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
    return { id: focused.id || focused.tagName, ring };
  });

  async function press(page, key, shift = false) {
    if (shift) await page.keyboard.down('Shift');
    await page.keyboard.press(key);
    if (shift) await page.keyboard.up('Shift');
  }

  // Moves the focus with Shift+Tab (or Tab) until the control `id` has it;
  // fails when it does not come within ten steps.
  async function tabTo(page, id, shift = true) {
    for (let step = 0; step < 10; ++step) {
      await press(page, 'Tab', shift);
      if ((await focusedControl(page)).id === id) return;
    }
    assert.fail(`Tab does not reach #${id}`);
  }

  test('Tab and Shift+Tab go through every control and back to the chart, each with a focus ring', async () => {
    const dir = scratchDir('tab');
    const page = await openPage(session.browser, session.site.origin, dir);
    // Codes left by another tab bring the offer's two buttons into the order.
    await page.evaluate(codesOfGoneTab);
    await page.reload();
    await waitForKeyWait(page);
    await page.waitForSelector('#restore .offer');
    assert.deepEqual(await focusedControl(page), { id: 'screen', ring: true }, 'the chart has the focus at first');
    const order = ['open', 'save', 'picture', 'table', 'notes-toggle', 'grid', 'palette', 'size', 'BUTTON', 'BUTTON',
      'screen'];
    const backwards = [];
    for (let step = 0; step < order.length - 1; ++step) {
      await press(page, 'Tab', true);
      backwards.push(await focusedControl(page));
    }
    assert.deepEqual(backwards, order.slice(0, -1).reverse().map((id) => ({ id, ring: true })));
    const forwards = [];
    for (let step = 0; step < order.length - 1; ++step) {
      await press(page, 'Tab');
      forwards.push(await focusedControl(page));
    }
    assert.deepEqual(forwards, order.slice(1).map((id) => ({ id, ring: true })));
    await page.close();
  });

  test('keys reach the program from the chart or from nowhere, not from another control', async () => {
    const dir = scratchDir('keys-where');
    const page = await openPage(session.browser, session.site.origin, dir);
    await tabTo(page, 'save');
    await page.keyboard.press('3');
    await page.keyboard.press('+');
    await waitForKeyWait(page);
    await assertCanvasIs(page, nativeRun(scratchDir('keys-none'), ['new.dat'], []), 'keys on Save');
    await tabTo(page, 'screen', false);
    await page.keyboard.press('2');
    await waitForKeyWait(page);
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('5');
    await waitForKeyWait(page);
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], [digit(2), digit(5)]), 'keys from the chart and nowhere');
    await page.close();
  });

  // Enter and Space on the focused Save button save as Esc does.
  for (const [name, key] of [['Enter', 'Enter'], ['Space', ' ']]) {
    test(`${name} on the Save button saves`, async () => {
      const dir = scratchDir('save-key');
      const page = await openPage(session.browser, session.site.origin, dir, {
        beforeLoad: noSaveDialog,
      });
      await page.keyboard.press('4');
      await waitForKeyWait(page);
      nativeRun(dir, ['new.dat'], [digit(4)]);
      await savesAsNative(page, dir, 'new.dat', async () => {
        await tabTo(page, 'save');
        await page.keyboard.press(key);
      });
      await page.close();
    });
  }

  // What the live region says after each input: what the input did, then
  // where the editor is (the current record's place and type). A click says
  // what it did: a marker chosen, a legend row's type set, or nothing.
  const spokenCases = [
    ['3', /^Record 0 set to type 3\. record 1: 4 degrees at 5 degrees, type 0$/],
    ['+', /^Forward\. record 2: 8 degrees at 5 degrees, type 0$/],
    [[347, 236], /^Record 1 chosen\. record 1: 4 degrees at 5 degrees, type 0$/],   // record 1's point
    [[20, 407], /^Record 1 set to type 3\. record 2: 8 degrees at 5 degrees, type 0$/],   // the legend row of type 3
    [[600, 20], /^Nothing changed\. record 2: 8 degrees at 5 degrees, type 0$/],   // no marker, no row
    ['5', /^Record 2 set to type 5\. record 3: 12\.5 degrees at 5 degrees, type 0$/],
    ['Control+KeyZ', /^Undone\. record 2: 8 degrees at 5 degrees, type 0$/],
    ['Control+KeyY', /^Redone\. record 3: 12\.5 degrees at 5 degrees, type 0$/],
    ['Control+KeyY', /^Nothing changed\. record 3: 12\.5 degrees at 5 degrees, type 0$/],   // nothing to redo
    ['a', /^record 3: 12\.5 degrees at 5 degrees, type 0$/],   // a key the editor has no use for
    ['ArrowLeft', /^Moved\. record \d+: [\d.]+ degrees at [\d.]+ degrees, type 0$/],
  ];

  test('the live status after keys and a click, the chart\'s name, the program\'s lines', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('status'));
    const roles = (selector) => page.$eval(selector, (element) => [element.getAttribute('role'),
      element.getAttribute('aria-live')]);
    assert.deepEqual(await roles('#where'), ['status', 'polite']);
    assert.deepEqual(await roles('#messages'), ['log', 'polite']);
    assert.match(await page.$eval('#screen', (element) => element.getAttribute('aria-label')), /chart/i);
    assert.equal(await page.$eval('#screen', (element) => element.getAttribute('aria-describedby')), 'where');
    for (const [input, said] of spokenCases) {
      if (Array.isArray(input)) {
        const point = await pagePoint(page, ...input);
        await page.mouse.click(point.x, point.y);
      } else if (input.startsWith('Control+')) {
        await pressWithControl(page, input.slice('Control+'.length));
      } else {
        await page.keyboard.press(input);
      }
      await waitForKeyWait(page);
      assert.match(await page.$eval('#where', (element) => element.textContent), said, `after ${input}`);
    }
    await page.close();
  });

  // The place of `record` in the native program's position table (its
  // --export of a file of type 0 codes): [eccentricity, direction].
  function nativePlace(record) {
    const dir = scratchDir('place');
    fs.writeFileSync(path.join(dir, 'zeros.dat'), '0'.repeat(190));
    execFileSync(nativeBinary, [`--export=${path.join(dir, 'table.csv')}`, path.join(dir, 'zeros.dat')]);
    const row = fs.readFileSync(path.join(dir, 'table.csv'), 'utf8').split('\n')
      .find((line) => line.startsWith(`${record},`));
    return row.split(',').slice(1, 3).map(Number);
  }

  // The status line and the step the page read it from: what the editing
  // loop's last step did, after 93 presses of + and after a click.
  test('the status after 93 presses of + and after a click: the editor\'s last step', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('step'));
    const shown = () => page.evaluate(() => {
      const { step } = window.Module.page;
      return [document.getElementById('where').textContent,
        [step.record, step.eccentricityDeg, step.directionDeg, step.typeCode, step.change]];
    });
    for (let press = 0; press < 93; ++press) await page.keyboard.press('+');
    await waitForKeyWait(page);
    const [eccentricity, direction] = nativePlace(93);
    assert.deepEqual([eccentricity, direction], [15, 180], 'record 93 in the position table');
    assert.deepEqual(await shown(), [`Forward. record 93: ${eccentricity} degrees at ${direction} degrees, type 0`,
      [93, eccentricity, direction, 0, 'forward']]);
    // Record 1's point.
    const point = await pagePoint(page, 347, 236);
    await page.mouse.click(point.x, point.y);
    await waitForKeyWait(page);
    const [nearEccentricity, nearDirection] = nativePlace(1);
    assert.deepEqual(await shown(), [
      `Record 1 chosen. record 1: ${nearEccentricity} degrees at ${nearDirection} degrees, type 0`,
      [1, nearEccentricity, nearDirection, 0, 'chosen']]);
    await page.close();
  });

  // axe-core's checks, all of them (colour contrast included), on the page
  // as a desktop and a phone show it, with a message and an offer shown.
  const axeViewports = [
    ['desktop', { width: 1300, height: 900 }],
    ['phone', phoneViewport],
  ];
  for (const [what, viewport] of axeViewports) {
    test(`axe-core finds nothing on the ${what} page`, async () => {
      const page = await openPage(session.browser, session.site.origin, scratchDir('axe'), {
        viewport,
        beforeLoad: codesOfGoneTab,
      });
      await page.waitForSelector('#restore .offer');
      await page.keyboard.press('6');
      await page.evaluate(() => window.Module.print('A line of the program.'));
      await waitForKeyWait(page);
      await page.evaluate(axeSource);
      const violations = await page.evaluate(async () => {
        const results = await window.axe.run(document, { resultTypes: ['violations'] });
        return results.violations.map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target)
          .join(', ')}`);
      });
      assert.deepEqual(violations, []);
      await page.close();
    });
  }

  // The controls that need the program which can be used all the same.
  const controlsWaiting = (page) => page.$$eval('button, input, select',
    (controls) => controls.filter((control) => control.id !== 'size' && !control.disabled)
      .map((control) => control.id || control.textContent));

  // Under its Content-Security-Policy the page loads, edits, saves and makes
  // its Picture and Table with no violation: each would be one it needs.
  test('the page runs under its Content-Security-Policy with no violation', async () => {
    const dir = scratchDir('policy');
    const policed = await openPage(session.browser, session.site.origin, dir, {
      beforeLoad: () => {
        window.policyViolations = [];
        document.addEventListener('securitypolicyviolation',
          (event) => window.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`));
      },
    });
    await waitForKeyWait(policed);
    await policed.keyboard.press('3');
    await waitForKeyWait(policed);
    await policed.keyboard.press('Escape');
    await downloaded(dir, 'new.dat');
    await waitForKeyWait(policed);
    assert.deepEqual(await policed.evaluate(() => window.policyViolations), []);
    await policed.close();
  });

  test('opened as a file: the page says how to serve it', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('file'), {
      url: pathToFileURL(path.join(siteDir, 'index.html')).href,
    });
    await page.waitForFunction(() => document.getElementById('messages').textContent !== '');
    const shown = await page.$eval('#messages', (element) => [element.textContent, element.offsetHeight > 0]);
    assert.match(shown[0], /opened as a file.*scripts\/web\.sh/);
    assert.equal(shown[1], true, 'the message is shown');
    assert.deepEqual(await controlsWaiting(page), [], 'controls that need the program are usable');
    await page.close();
  });

  // Only Chromium: Firefox's WebDriver BiDi cannot turn scripts off for a page.
  chromiumTest('with JavaScript turned off: the page says it needs it', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('no-script'), { url: 'about:blank' });
    await page.setJavaScriptEnabled(false);
    await page.goto(`${session.site.origin}/`);
    const shown = await page.$eval('#no-script', (element) => [element.textContent, element.offsetHeight > 0]);
    assert.match(shown[0], /JavaScript/);
    assert.equal(shown[1], true, 'the message is shown');
    await page.close();
  });

  // A site without one of the program's files: the page says which.
  const missingFiles = [
    ['page.js', /^The program could not be loaded: page\.js did not arrive\./],
    ['morvilka.wasm', /^The program could not be loaded: morvilka\.wasm \(the server answered 404 /],
    ['morvilka.js', /^The program could not be loaded: morvilka\.js did not arrive\./],
  ];
  for (const [missing, said] of missingFiles) {
    test(`a site without ${missing}: the page says what failed`, async () => {
      const partial = scratchCopy(siteDir, 'partial', missing);
      const server = await serveSite(partial);
      const url = `${server.origin}/`;
      const page = await openPage(session.browser, server.origin, scratchDir('partial-page'), { url });
      await page.waitForFunction(() => document.getElementById('messages').textContent !== '');
      assert.match(await shownMessages(page), said);
      assert.deepEqual(await controlsWaiting(page), [], 'controls that need the program are usable');
      await page.close();
      await server.stop();
    });
  }

  test('a phone: the chart fills the width, the pad\'s buttons fit a thumb, taps edit', async () => {
    const dir = scratchDir('phone');
    const page = await openPage(session.browser, session.site.origin, dir, { viewport: phoneViewport });
    const layout = await page.evaluate(() => {
      const stage = document.getElementById('stage');
      const style = getComputedStyle(stage);
      const box = document.getElementById('screen').getBoundingClientRect();
      return {
        room: stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
        width: box.width,
        scrolls: document.documentElement.scrollWidth > window.innerWidth,
        buttons: [...document.querySelectorAll('#pad button')].map((button) => {
          const { width, height } = button.getBoundingClientRect();
          return [button.textContent, width >= 44 && height >= 44];
        }),
      };
    });
    assert.equal(layout.width, layout.room, 'the chart fills the width');
    assert.equal(layout.scrolls, false, 'the page scrolls sideways');
    assert.deepEqual(layout.buttons, ['\u2212', '+', '0', '1', '2', '3', '4', '5', '6', '\u2190', '\u2191', '\u2193',
      '\u2192', 'Undo', 'Redo', 'Save', 'Zoom in', 'Whole'].map((text) => [text, true]));
    const tapButton = async (text) => {
      const buttons = await page.$$('#pad button');
      for (const button of buttons) {
        if (await button.evaluate((element) => element.textContent) !== text) continue;
        const box = await button.boundingBox();
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        await waitForKeyWait(page);
        return;
      }
      throw new Error(`no pad button ${text}`);
    };
    await tapButton('+');
    await tapButton('5');
    const marker = await pagePoint(page, 347, 236);      // record 1's point
    await page.touchscreen.tap(marker.x, marker.y);
    await waitForKeyWait(page);
    await tapButton('3');
    await tapButton('Undo');
    await tapButton('Redo');
    await tapButton('Undo');
    // A tap on record 1 from record 2 leaves it as - does.
    const codes = [plus, digit(5), minus, digit(3), undo, redo, undo];
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], codes), 'after the taps');
    await page.evaluate(noSaveDialog);
    await savesAsNative(page, dir, 'new.dat', () => tapButton('Save'));
    await page.close();
  });

  // Every position's point on the 640x480 screen, from the native table's
  // eccentricity and direction: the tangent projection, 30 degrees at 234.5
  // pixels from the centre (319, 239).
  const markerPoints = (() => {
    let points = null;
    return () => {
      if (points) return points;
      const dir = scratchDir('points');
      fs.writeFileSync(path.join(dir, 'zero.dat'), '0'.repeat(190));
      const table = execFileSync(nativeBinary, ['--export=-', 'zero.dat'], { cwd: dir, encoding: 'utf8' });
      points = table.trim().split('\n').slice(1).map((row) => {
        const [, eccentricity, direction] = row.split(',').map(Number);
        const radius = 234.5 * Math.tan(eccentricity * Math.PI / 180) / Math.tan(Math.PI / 6);
        const angle = direction * Math.PI / 180;
        return { x: Math.floor(319 + radius * Math.cos(angle)), y: Math.floor(239 - radius * Math.sin(angle)) };
      });
      return points;
    };
  })();

  // The record whose point is nearest to the screen pixel (x, y) within
  // `reachPx` screen pixels (the lower number on a tie), or null.
  const nearestRecord = (x, y, reachPx) => {
    let nearest = null;
    let nearestSq = reachPx * reachPx;
    markerPoints().forEach((point, record) => {
      const distanceSq = (point.x - x) ** 2 + (point.y - y) ** 2;
      if (distanceSq < nearestSq || (nearest === null && distanceSq === nearestSq)) {
        nearest = record;
        nearestSq = distanceSq;
      }
    });
    return nearest;
  };

  const statusRecord = async (page) => {
    const found = /record (\d+)/.exec(await page.$eval('#status', (element) => element.textContent));
    return found ? Number(found[1]) : null;
  };

  const tapPadButton = async (page, label) => {
    const box = await (await page.$(`#pad button[aria-label="${label}"], #pad button[data-label="${label}"]`))
      .boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  };

  // Taps 4 to 10 CSS pixels beside markers, in four directions: each selects
  // the marker nearest to the tap within 24 CSS pixels, which a finger's
  // reach is, though the tap misses every marker's square.
  test('a phone: a tap beside a marker selects the nearest one within reach', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('taps'), { viewport: phoneViewport });
    let current = 0;
    for (const record of [0, 50, 93, 120, 150, 189]) {
      for (const [beside, [alongX, alongY]] of [[4, [1, 0]], [7, [0, -1]], [10, [-1, 0]], [6, [0, 1]]]) {
        // The status line above the chart may wrap, which moves the chart.
        const box = await (await page.$('#screen')).boundingBox();
        const cssPerPx = box.width / 640;
        const reachPx = Math.round(24 / cssPerPx);
        const marker = await pagePoint(page, markerPoints()[record].x, markerPoints()[record].y);
        // Whole CSS pixels, as Firefox gives a touch's place.
        const tapX = Math.round(marker.x + alongX * beside);
        const tapY = Math.round(marker.y + alongY * beside);
        await page.touchscreen.tap(tapX, tapY);
        await waitForKeyWait(page);
        const tapped = nearestRecord(Math.floor((tapX - box.x) / cssPerPx), Math.floor((tapY - box.y) / cssPerPx),
          reachPx);
        if (tapped !== null) current = tapped;
        assert.equal(await statusRecord(page), current, `a tap ${beside} CSS px beside record ${record}`);
      }
    }
    await page.close();
  });

  // The 2 degree ring's positions lie 3 to 5 CSS pixels apart on a phone:
  // the magnifier zooms around the centre until a tap on one sets it, the
  // pad's arrows move as the arrow keys do, and Whole shows the whole chart.
  test('a phone: the magnifier reaches the 2 degree ring, the pad\'s arrows move, Whole zooms out', async () => {
    const dir = scratchDir('magnifier');
    const page = await openPage(session.browser, session.site.origin, dir, { viewport: phoneViewport });
    const whole = await (await page.$('#screen')).boundingBox();
    for (let step = 0; step < 2; ++step) await tapPadButton(page, 'Zoom in on the centre');
    const zoomedIn = await (await page.$('#screen')).boundingBox();
    assert.ok(Math.abs(zoomedIn.width - 4 * whole.width) < 1, `the chart is ${zoomedIn.width} CSS px wide`);
    for (const record of [8, 21, 34]) {
      const point = await pagePoint(page, markerPoints()[record].x, markerPoints()[record].y);
      await page.touchscreen.tap(point.x, point.y);
      await waitForKeyWait(page);
      assert.equal(await statusRecord(page), record, `a tap on record ${record}, at 2 degrees`);
    }
    // From record 34 the arrows go where the keys go: the native run's keys
    // give the records they reach.
    const arrows = [['Right', 77], ['Down', 80], ['Left', 75], ['Up', 72]];
    for (const [label, scanCode] of arrows) {
      const before = await statusRecord(page);
      await tapPadButton(page, label);
      await waitForKeyWait(page);
      const after = await statusRecord(page);
      const native = nativeRun(dir, ['arrows.dat'], [...Array(before).fill(plus), 0, scanCode], ['--display=headless']);
      fs.rmSync(path.join(dir, 'arrows.dat'), { force: true });
      const keys = nativeRun(dir, ['arrows.dat'], [...Array(after).fill(plus)], ['--display=headless']);
      fs.rmSync(path.join(dir, 'arrows.dat'), { force: true });
      assert.notEqual(after, before, `${label} moved`);
      assert.deepEqual(native.picture.rgb.subarray(0, 640 * 32 * 3), keys.picture.rgb.subarray(0, 640 * 32 * 3),
        `${label} from record ${before} reaches record ${after}, as the key does`);
    }
    await tapPadButton(page, 'Zoom out to the whole chart');
    assert.deepEqual(await (await page.$('#screen')).boundingBox(), whole);
    await page.close();
  });

  // Two fingers on the chart's centre moving apart zoom around their middle;
  // then a tap on a 2 degree position selects it, and a digit sets it.
  test('a phone: a pinch zooms around the fingers, and a tap then reaches the 2 degree ring', async () => {
    const dir = scratchDir('pinch');
    const page = await openPage(session.browser, session.site.origin, dir, { viewport: phoneViewport });
    const whole = await (await page.$('#screen')).boundingBox();
    const centre = await pagePoint(page, 319, 239);
    const fingers = [await page.touchscreen.touchStart(centre.x - 10, centre.y),
      await page.touchscreen.touchStart(centre.x + 10, centre.y)];
    for (let apart = 10; apart <= 40; apart += 5) {
      await fingers[0].move(centre.x - apart, centre.y);
      await fingers[1].move(centre.x + apart, centre.y);
    }
    await fingers[0].end();
    await fingers[1].end();
    const zoomedIn = await (await page.$('#screen')).boundingBox();
    assert.ok(Math.abs(zoomedIn.width - 4 * whole.width) < 1, `the chart is ${zoomedIn.width} CSS px wide`);
    const centreNow = await pagePoint(page, 319, 239);
    assert.ok(Math.hypot(centreNow.x - centre.x, centreNow.y - centre.y) < 2, 'the centre stays under the fingers');
    const point = await pagePoint(page, markerPoints()[67].x, markerPoints()[67].y);
    await page.touchscreen.tap(point.x, point.y);
    await waitForKeyWait(page);
    assert.equal(await statusRecord(page), 67, 'a tap on record 67, at 2 degrees');
    await tapPadButton(page, 'Zoom out to the whole chart');
    await page.close();
  });

  // In full screen the box over the chart takes taps on its buttons where
  // they are, though markers lie under them: "Go on editing" closes it.
  test('a phone in full screen: a tap on the box\'s button presses it', async () => {
    const dir = scratchDir('phone-box');
    const page = await openPage(session.browser, session.site.origin, dir, { viewport: phoneViewport });
    const before = nativeRun(dir, ['new.dat'], []);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await waitForKeyWait(page);
    await pressWithControl(page, 'KeyQ');
    await waitForKeyWait(page);
    // The button "Go on editing" spans screen pixels (360, 276) to (567, 295);
    // record 178's marker, at (424, 267), is within a finger's reach of (424, 285).
    const button = await pagePoint(page, 424, 285);
    await page.touchscreen.tap(button.x, button.y);
    await waitForKeyWait(page);
    await assertCanvasIs(page, before, 'after a tap on the box\'s button');
    await page.close();
  });

  // The chart's size for a window: the choice the page makes, the size in
  // CSS pixels and the smoothing.
  const sizeCases = [
    [{ width: 1300, height: 1100 }, 'sharp', () => [1280, 960], 'pixelated'],
    [{ width: 1366, height: 768 }, 'fit', (room) => [Math.floor(room.height * 4 / 3), room.height], 'auto'],
  ];
  for (const [viewport, mode, size, rendering] of sizeCases) {
    test(`${viewport.width}x${viewport.height}: "${mode}", and a choice kept for the next visit`, async () => {
      const page = await openPage(session.browser, session.site.origin, scratchDir('size'), { viewport });
      const shown = () => page.evaluate(() => {
        const stage = document.getElementById('stage');
        const style = getComputedStyle(stage);
        const canvas = document.getElementById('screen');
        return {
          mode: document.getElementById('size').value,
          room: { height: stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) },
          size: [parseFloat(canvas.style.width), parseFloat(canvas.style.height)],
          rendering: getComputedStyle(canvas).imageRendering,
        };
      });
      const first = await shown();
      assert.deepEqual([first.mode, first.size, first.rendering], [mode, size(first.room), rendering]);
      const other = mode === 'fit' ? 'sharp' : 'fit';
      await page.select('#size', other);
      await page.reload();
      await waitForKeyWait(page);
      const again = await shown();
      assert.equal(again.mode, other);
      assert.notDeepEqual(again.size, first.size);
      await page.close();
    });
  }

  // Where not even zoom 1 fits, "sharp" shows the chart as "fit" does,
  // smoothed: nearest pixels below zoom 1 would drop rows and columns.
  test('800x600: "sharp" that does not fit is smoothed', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('size-small'),
      { viewport: { width: 800, height: 600 } });
    const fitSize = await page.$eval('#screen', (canvas) => [canvas.style.width, canvas.style.height]);
    await page.select('#size', 'sharp');
    const shown = await page.$eval('#screen', (canvas) => [canvas.style.width, canvas.style.height,
      getComputedStyle(canvas).imageRendering]);
    assert.deepEqual(shown, [...fitSize, 'auto']);
    await page.close();
  });

  test('a phone: a long file name wraps and the page does not scroll sideways', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('phone-name'),
      { viewport: phoneViewport });
    const name = `${'a_'.repeat(60)}.dat`;
    await dragFile(page, 'drop', name, '0123456');
    await page.waitForFunction((wanted) => window.Module.page.run.name === wanted, {}, name);
    await waitForKeyWait(page);
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide in a window of ${widths[1]}`);
    await page.close();
  });

  // Waits until the worker of a new build on the server is active, or was
  // not installed.
  const workerSettled = (tab) => tab.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    const worker = registration.installing ?? registration.waiting;
    const settled = () => worker.state === 'activated' || worker.state === 'redundant';
    if (worker && !settled()) {
      await new Promise((resolve) => worker.addEventListener('statechange', () => settled() && resolve()));
    }
  });

  test('offline: after one visit the page opens from its copy, edits and saves with no server; a new build is offered', async () => {
    const copy = scratchCopy(siteDir, 'offline-site');
    const server = await serveSite(copy);
    const dir = scratchDir('offline');
    const page = await openPage(session.browser, server.origin, dir, { url: `${server.origin}/` });
    await waitForKeyWait(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    // A new build on the server, named anew as the build names it: the next
    // visit opens the kept build at once, says that the new one is ready, and
    // reloads into it when asked.
    fs.appendFileSync(path.join(copy, 'page.js'), '\nwindow.newPageScript = true;\n');
    execFileSync('cmake', [`-DPAGE_DIR=${path.join(repoDir, 'web')}`, `-DSITE_DIR=${copy}`, '-P',
      path.join(repoDir, 'web/stamp_site.cmake')]);
    const newScript = () => page.evaluate(() => window.newPageScript === true);
    await page.reload();
    await waitForKeyWait(page);
    assert.equal(await newScript(), false, 'the kept build opens while the new one is fetched');
    await page.waitForSelector('#update:not([hidden])');
    assert.match(await page.$eval('#update', (element) => element.textContent), /new version of the page is ready/);
    await Promise.all([page.waitForNavigation(), page.click('#update button')]);
    await waitForKeyWait(page);
    assert.ok(await newScript(), 'the new page.js once asked for');
    assert.equal(await page.$eval('#update', (element) => element.hidden), true, 'no offer on the new build');
    await server.stop();
    await page.reload();
    await waitForKeyWait(page);
    assert.ok(await newScript(), 'the new page.js kept for offline use');
    await page.keyboard.press('4');
    await page.keyboard.press('+');
    await page.keyboard.press('2');
    await waitForKeyWait(page);
    await assertCanvasIs(page, nativeRun(dir, ['new.dat'], [digit(4), plus, digit(2)]), 'offline');
    await savesAsNative(page, dir, 'new.dat');
    await page.close();
  });

  // A new build while a tab of the old one is open: another tab opens the
  // kept build, its worker takes over and the tab reloads into it, yet the old tab's files still come from its
  // build's copy, never the new build's under the old name. A server that
  // answers the next build's name with a file of another build gives that
  // build no copy: its worker is not installed.
  test('a build change while a tab is open: each tab keeps its build\'s files, and a mixed server installs nothing',
    async () => {
      const copy = scratchCopy(siteDir, 'builds-site');
      const server = await serveSite(copy);
      const dir = scratchDir('builds');
      const stamp = () => execFileSync('cmake', [`-DPAGE_DIR=${path.join(repoDir, 'web')}`, `-DSITE_DIR=${copy}`,
        '-P', path.join(repoDir, 'web/stamp_site.cmake')]);
      const buildOf = () => fs.readFileSync(path.join(copy, 'sw.js'), 'utf8').match(/^const build = '(\w+)';$/m)[1];
      // The page.js a tab gets for `build`, and the copies the workers keep.
      const pageScript = (tab, build) => tab.evaluate((name) => fetch(`page.js?v=${name}`).then((r) => r.text()), build);
      const copies = (tab) => tab.evaluate(() => caches.keys().then((names) => names.filter((n) => /-[0-9a-f]+$/.test(n))));
      const oldTab = await openPage(session.browser, server.origin, dir, { url: `${server.origin}/` });
      await waitForKeyWait(oldTab);
      await oldTab.waitForFunction(() => navigator.serviceWorker.controller !== null);
      const oldBuild = buildOf();
      const oldScript = fs.readFileSync(path.join(copy, 'page.js'), 'utf8');
      assert.equal(await pageScript(oldTab, oldBuild), oldScript);

      fs.appendFileSync(path.join(copy, 'page.js'), '\nwindow.secondBuild = true;\n');
      stamp();
      const newBuild = buildOf();
      const newTab = await openPage(session.browser, server.origin, dir,
        { url: `${server.origin}/`, context: oldTab.browserContext() });
      await waitForKeyWait(newTab);
      await workerSettled(newTab);
      // The new tab opened the kept build at once, and offers the new one.
      await newTab.waitForSelector('#update:not([hidden])');
      await Promise.all([newTab.waitForNavigation(), newTab.click('#update button')]);
      await waitForKeyWait(newTab);
      assert.ok(await newTab.evaluate(() => window.secondBuild === true), 'the new tab runs the new build');
      assert.deepEqual((await copies(newTab)).toSorted(), [`morvilka-page-${newBuild}`, `morvilka-page-${oldBuild}`]
        .toSorted());
      assert.equal(await pageScript(oldTab, oldBuild), oldScript, 'the old tab\'s page.js is its build\'s');

      // The server's page.js is the second build's, but the site names a third.
      const secondScript = fs.readFileSync(path.join(copy, 'page.js'), 'utf8');
      fs.appendFileSync(path.join(copy, 'page.js'), '\nwindow.thirdBuild = true;\n');
      stamp();
      const thirdBuild = buildOf();
      fs.writeFileSync(path.join(copy, 'page.js'), secondScript);
      await workerSettled(newTab);
      assert.ok(!(await copies(newTab)).includes(`morvilka-page-${thirdBuild}`), 'no copy of a mixed build');
      await oldTab.close();
      await newTab.close();
      await server.stop();
    });

  test('the icon and the manifest are there, the chooser names the open file, a drop target shows', async () => {
    const page = await openPage(session.browser, session.site.origin, scratchDir('small'));
    const answers = await page.evaluate(async () => {
      const status = async (href) => (await fetch(href)).status;
      const manifestHref = document.querySelector('link[rel=manifest]').href;
      const manifest = await (await fetch(manifestHref)).json();
      const icons = await Promise.all(manifest.icons.map((icon) => status(new URL(icon.src, manifestHref))));
      return {
        icon: await status(document.querySelector('link[rel=icon]').href),
        icons,
        sizes: manifest.icons.map((icon) => icon.sizes),
        display: manifest.display,
      };
    });
    assert.deepEqual(answers, { icon: 200, icons: [200, 200, 200], sizes: ['64x64', '128x128', '192x192'],
      display: 'standalone' });
    assert.equal(await page.$eval('#file-name', (element) => element.textContent), 'new.dat');
    const drop = (type) => dragFile(page, type, 'DRAGGED.DAT', '0123');
    assert.equal(await drop('dragover'), false, 'no drop target while a file is dragged over');
    assert.equal(await drop('dragleave'), true, 'the drop target stays after the file left');
    assert.equal(await drop('dragover'), false);
    assert.equal(await drop('drop'), true, 'the drop target stays after the drop');
    await page.waitForFunction(() => document.getElementById('file-name').textContent === 'DRAGGED.DAT');
    await page.close();
  });
}
