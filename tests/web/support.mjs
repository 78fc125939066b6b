// What the page's tests share: a static server for build-web/site/ on
// loopback, headless Chromium or Firefox through puppeteer-core (Firefox
// through WebDriver BiDi), the native program's headless runs to compare
// with, and decoding of its PNG screenshots. The tests themselves are in
// page_cases.mjs, run in each browser by chromium.test.mjs and
// firefox.test.mjs.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test as nodeTest } from 'node:test';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

export const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.MORVILKA_SITE_DIR ?? path.join(repoDir, 'build-web/site');
export const nativeBinary = process.env.MORVILKA_BINARY ?? path.join(repoDir, 'build/morvilka');
export const screenWidthPx = 640;
export const screenHeightPx = 480;

const contentTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// The servers running, each by its stop(): a test that fails before it
// stops its own leaves it to the end of its file (engineTests).
const runningServers = new Set();

// Serves the site folder (or `dir`) on 127.0.0.1 at a free port, each
// answer with `headers` besides its type, `late.ms` milliseconds late (as
// `late` holds it then); resolves to { server, origin, stop }, where stop()
// closes the server and every connection to it, as a server that is gone.
export function serveSite(dir = siteDir, headers = {}, late = { ms: 0 }) {
  const answer = (request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { ...headers, 'content-type': contentTypes[path.extname(file)] ?? 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  };
  const server = http.createServer((request, response) => {
    if (late.ms > 0) {
      setTimeout(() => answer(request, response), late.ms);
    } else {
      answer(request, response);
    }
  });
  const stop = () => new Promise((resolve) => {
    runningServers.delete(stop);
    server.close(() => resolve());
    server.closeAllConnections();
  });
  runningServers.add(stop);
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      server, stop, origin: `http://127.0.0.1:${server.address().port}`,
    }));
  });
}

// The browsers the tests run in: the setting that names the program, the
// names to look for on PATH.
export const engines = {
  chromium: { setting: 'MORVILKA_CHROMIUM', names: ['chromium', 'chromium-browser', 'google-chrome'] },
  firefox: { setting: 'MORVILKA_FIREFOX', names: ['firefox-esr', 'firefox'] },
};

function browserPath(engine) {
  const { setting, names } = engines[engine];
  if (process.env[setting]) return process.env[setting];
  for (const name of names) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).stdout.trim();
    if (found) return found;
  }
  throw new Error(`no ${engine} found: install it (scripts/deps.sh webtest) or set ${setting}`);
}

export function launchBrowser(engine = 'chromium') {
  const executablePath = browserPath(engine);
  if (engine === 'firefox') {
    // Firefox opens its downloads panel after a download, which takes the
    // focus from the page a moment later: never, as a user may set it.
    return puppeteer.launch({
      browser: 'firefox',
      executablePath,
      headless: true,
      extraPrefsFirefox: { 'browser.download.alwaysOpenPanel': false },
    });
  }
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath, headless: true, args });
}

// What the tests of one browser share: `session`, the browser and the site
// server ({ browser, site }, there once the first test runs; one browser a
// test file), `test`, which names a test with its browser, and
// `chromiumTest`, for a test that needs what only Chromium has (in Firefox
// it is not defined at all; the reason stands where it is used).
// Each test has `testTimeoutMs` (Node.js 18 has no --test-timeout); a browser
// that does not close within `closeTimeoutMs` is killed, every server still
// running is stopped, and a file that would still not end after that says so
// and fails: the test runner waits for each file's process to end.
let session = null;
export const testTimeoutMs = 120000;
const closeTimeoutMs = 10000;

// The tests keep each one's downloads in a folder of its own, which a
// browser context is told (its download behaviour). A browser that cannot be
// told so, as Firefox 140 over WebDriver BiDi, cannot run them: they are
// skipped, saying so.
async function missingDownloadFolders(browser, engine) {
  try {
    const context = await browser.createBrowserContext({
      downloadBehavior: { policy: 'allow', downloadPath: os.tmpdir() },
    });
    await context.close();
    return null;
  } catch (error) {
    const version = await browser.version().catch(() => engine);
    const why = error.message.split(' RemoteError@')[0];
    return `${version} cannot give a browser context its own download folder (${why}); ` +
      'a newer one can (Debian 12: firefox-esr from bookworm-security)';
  }
}

export function engineTests(engine) {
  const test = (name, body) => nodeTest(`${engine}: ${name}`, { timeout: testTimeoutMs }, (context) => {
    if (session.cannotRun) {
      context.skip(session.cannotRun);
      return undefined;
    }
    return body(context);
  });
  const chromiumTest = engine === 'chromium' ? test : () => {};
  if (session) return { test, chromiumTest, session };
  session = { browser: null, site: null, cannotRun: null };
  before(async () => {
    session.site = await serveSite();
    session.browser = await launchBrowser(engine);
    session.cannotRun = await missingDownloadFolders(session.browser, engine);
  }, { timeout: testTimeoutMs });
  after(async () => {
    const closed = session.browser?.close();
    const bound = new Promise((resolve) => { setTimeout(resolve, closeTimeoutMs).unref(); });
    await Promise.race([closed?.catch(() => {}), bound]);
    session.browser?.process()?.kill('SIGKILL');
    await Promise.all([...runningServers].map((stop) => stop()));
    setTimeout(() => {
      console.error(`${engine}: the tests are done, but something they started still runs; stopping`);
      process.exit(1);
    }, closeTimeoutMs).unref();
  }, { timeout: closeTimeoutMs * 2 });
  return { test, chromiumTest, session };
}

// Every scratch folder goes when the test file's process ends, so that runs
// do not pile up folders in the temporary directory (whose size every read
// of a position file pays for: it looks there for an interrupted save's copy).
const scratchDirs = [];
process.on('exit', () => {
  for (const dir of scratchDirs) fs.rmSync(dir, { recursive: true, force: true });
});

export function scratchDir(stem) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `morvilka-web-${stem}-`));
  scratchDirs.push(dir);
  return dir;
}

// A scratch folder holding a copy of `dir`'s files, but for the one named
// `leftOut`.
export function scratchCopy(dir, stem, leftOut = null) {
  const copy = scratchDir(stem);
  for (const name of fs.readdirSync(dir)) {
    if (name !== leftOut) fs.copyFileSync(path.join(dir, name), path.join(copy, name));
  }
  return copy;
}

// The codes the window sends for the editor's keys, as a --keys file holds them.
export const keyCodes = { esc: 27, plus: 43, minus: 45, undo: 26, redo: 25 };
export const digit = (d) => 48 + d;

// A phone's screen: 390x844 CSS pixels, three device pixels each, touch.
export const phoneViewport = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// Run in a page (beforeLoad, or evaluate): a browser without a save
// dialog, whose Save button starts a plain download.
export const noSaveDialog = () => { delete window.showSaveFilePicker; };

// Presses `key` (a puppeteer key name) with Control held.
export async function pressWithControl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

// Sends the page the drag event `type` (dragover, dragleave or drop) with a
// file `name` holding `text`; resolves to whether the drop target is hidden.
export function dragFile(page, type, name, text) {
  return page.evaluate((eventType, fileName, fileText) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([fileText], fileName));
    window.dispatchEvent(new DragEvent(eventType, { dataTransfer: transfer, cancelable: true }));
    return document.getElementById('drop').hidden;
  }, type, name, text);
}

// A page on the site, in a browser context of its own (nothing kept in local
// storage from an earlier test) unless `options.context` names one to share,
// with downloads going to `downloadDir` (`options.downloads`: 'allow' or
// 'deny'). `options.beforeLoad` runs in the page before its scripts, at
// every load. `options.url` loads that address instead of the site's page,
// without waiting for the program. Records every address it loads in
// `page.loaded`.
export async function openPage(browser, origin, downloadDir, options = {}) {
  const context = options.context ?? await browser.createBrowserContext({
    downloadBehavior: { policy: options.downloads ?? 'allow', downloadPath: downloadDir },
  });
  const page = await context.newPage();
  await page.setViewport(options.viewport ?? { width: 1300, height: 1040 });
  if (options.beforeLoad) await page.evaluateOnNewDocument(options.beforeLoad);
  page.loaded = [];
  page.on('request', (request) => page.loaded.push(request.url()));
  // The tab in front, as one the user opened: a tab behind others matches no :focus in Firefox.
  await page.bringToFront();
  await page.goto(options.url ?? `${origin}/`);
  if (options.url === undefined) await waitForKeyWait(page);
  return page;
}

// Resolves once the page has settled after its first chart, the program
// waits for a key and every key typed was taken.
export function waitForKeyWait(page) {
  return page.waitForFunction(() => {
    const state = window.Module?.page;
    return state && state.settled && state.running && state.inputWaiter !== null && state.inputs.length === 0;
  }, { timeout: 10000 });
}

// Where the pixel (x, y) of the screen is on the page, in CSS pixels.
export async function pagePoint(page, x, y) {
  const box = await (await page.$('#screen')).boundingBox();
  return { x: box.x + (x + 0.5) * box.width / screenWidthPx, y: box.y + (y + 0.5) * box.height / screenHeightPx };
}

// The canvas, row by row, as RGB triples.
export async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Decodes an 8-bit palette PNG (as the program writes them) into RGB
// triples; also its colour numbers and its palette (PLTE).
export function pngRgb(file) {
  const bytes = fs.readFileSync(file);
  let offset = 8;
  let width = 0;
  let height = 0;
  let palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error(`${file}: not an 8-bit palette PNG`);
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const indices = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; ++x) {
      const left = x > 0 ? indices[y * width + x - 1] : 0;
      const up = y > 0 ? indices[(y - 1) * width + x] : 0;
      const upLeft = x > 0 && y > 0 ? indices[(y - 1) * width + x - 1] : 0;
      const paeth = [left, up, upLeft].reduce((best, candidate) => {
        const estimate = left + up - upLeft;
        return Math.abs(estimate - candidate) < Math.abs(estimate - best) ? candidate : best;
      });
      const predictors = [0, left, up, (left + up) >> 1, paeth];
      indices[y * width + x] = (raw[y * (width + 1) + 1 + x] + predictors[filter]) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < indices.length; ++i) palette.copy(rgb, 3 * i, 3 * indices[i], 3 * indices[i] + 3);
  return { width, height, rgb, indices, palette };
}

// Runs the native program headless in `dir` with the key codes `keys` (Esc is
// added at the end), the file names `words` and any further `options`;
// returns its screenshot decoded and its output.
export function nativeRun(dir, words, keys, options = []) {
  const keyFile = path.join(dir, 'keys.bin');
  const shot = path.join(dir, 'native.png');
  fs.writeFileSync(keyFile, Buffer.from([...keys, 27]));
  const output = execFileSync(nativeBinary, [`--keys=${keyFile}`, `--screenshot=${shot}`, ...options, '--', ...words],
    { cwd: dir, encoding: 'latin1' });
  return { picture: pngRgb(shot), output };
}

// Fails unless the canvas is the native screenshot `expected.picture`.
export async function assertCanvasIs(page, expected, what) {
  const difference = firstDifference(await canvasRgb(page), expected.picture.rgb);
  assert.equal(difference, null, `${what}: the canvas differs from the native screenshot at ${difference}`);
}

// The first pixel where two RGB pictures differ, or null.
export function firstDifference(actual, expected) {
  if (actual.length !== expected.length) return `sizes differ: ${actual.length} and ${expected.length} bytes`;
  for (let i = 0; i < actual.length; i += 3) {
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] || actual[i + 2] !== expected[i + 2]) {
      const pixel = i / 3;
      return `pixel (${pixel % screenWidthPx}, ${Math.floor(pixel / screenWidthPx)}): ` +
        `${[...actual.subarray(i, i + 3)]} instead of ${[...expected.subarray(i, i + 3)]}`;
    }
  }
  return null;
}

// Saves on the page with `save(page)` (Esc unless told) what the native
// program saved as `name` in `dir` just before: the download equals it byte
// for byte. Resolves to the downloaded bytes.
export async function savesAsNative(page, dir, name, save = () => page.keyboard.press('Escape')) {
  const nativeSave = path.join(dir, 'native-save.dat');
  fs.renameSync(path.join(dir, name), nativeSave);
  await save(page);
  const saved = await downloaded(dir, name);
  assert.deepEqual(saved, fs.readFileSync(nativeSave));
  return saved;
}

// The lines the page shows in its log, and a wait until they hold `part`.
export const shownMessages = (page) => page.$eval('#messages', (element) => element.textContent);
export const waitForMessage = (page, part) => page.waitForFunction(
  (wanted) => document.getElementById('messages').textContent.includes(wanted), {}, part);

// Run in a page (beforeLoad, or evaluate): codes that a tab now gone left
// in local storage, for left.dat.
export const codesOfGoneTab = () => localStorage.setItem('morvilka.unsaved.gone.left.dat',
  JSON.stringify({ name: 'left.dat', bytes: '1' }));

// Waits for the download `name` in `dir` to be complete; returns its bytes.
// Until it is, Chromium writes NAME.crdownload, and Firefox a file of
// another name ending in .part beside an empty NAME.
export async function downloaded(dir, name, timeoutMs = 10000) {
  const file = path.join(dir, name);
  const started = Date.now();
  const arriving = () => fs.readdirSync(dir).some((entry) => /\.(crdownload|part)$/.test(entry));
  while (Date.now() - started < timeoutMs) {
    if (fs.existsSync(file) && !arriving()) return fs.readFileSync(file);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no download of ${name} in ${dir} after ${timeoutMs} ms`);
}
