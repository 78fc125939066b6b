// The page around the program (morvilka.js, morvilka.wasm): it loads the
// program (loadProgram, saying what failed when it cannot), shows the
// program's screen on the canvas, at the largest whole zoom that fits
// ("sharp") or filling the space ("fit"), in the palette chosen on the page,
// turns the browser's key, pointer and touch events and the pad's buttons
// into the inputs the window sends, says in a status line what each input
// changed and where the editor is, and hands the program its runs: a new file
// first, then each file opened with the chooser or dropped on the page, as
// `morvilka NAME NAME` would open it. Esc (or the Save button) ends a run: the
// program saves through its own writer into its in-memory folder and the page
// hands those bytes to the browser (savedToBrowser), then edits the saved file
// on, at the same position and with the same undo history; Ctrl+Q twice drops
// the edits since the last save and edits the file as last saved. Codes not
// known to be saved are kept in local storage, one entry per file of each
// tab, so that a reload or a closed tab can bring them back (recovery). Start
// reading at `page`, the calls the program makes (src/backend/backend_page.cpp).
// Everything is private to this script but the object Module, where the
// program's runtime looks.
(() => {
'use strict';

const screenWidthPx = 640;
const screenHeightPx = 480;
const newFileName = 'new.dat';
// The program's files live in a folder of their own in its in-memory file
// system, away from the folders the runtime keeps there (tmp, dev, ...).
const filesFolder = '/files';
const recoveryKeyPrefix = 'morvilka.unsaved.';
const olderRecoveryKey = 'morvilka.unsaved';   // the one entry earlier pages kept
const paletteStorageKey = 'morvilka.palette';
const sizeStorageKey = 'morvilka.size';
const escKeyCode = 27;
const exitLeftUnsaved = 4;   // Ctrl+Q twice: the program wrote nothing
const maxFileBytes = 256;   // a position file has 190 bytes; this leaves room
// The build's name, from this script's address (page.js?v=BUILD): the
// program's files are asked for under it too, so that the service worker
// serves them from its copy of that build.
const buildQuery = new URL(document.currentScript.src).search;

// The program's wasm file, fetched (index.html preloads it) and compiled
// from the start, while this script and morvilka.js still run: the
// compiled module, or null where the program cannot run (loadProgram says
// why).
const compiledProgram = location.protocol === 'file:' || typeof WebAssembly !== 'object' ? null
  : fetch(`morvilka.wasm${buildQuery}`, { credentials: 'same-origin' }).then((response) => {
    if (!response.ok) throw new Error(`the server answered ${response.status} ${response.statusText}`);
    return response.headers.get('content-type') === 'application/wasm'
      ? WebAssembly.compileStreaming(response)
      : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  });

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const stage = document.getElementById('stage');
const messages = document.getElementById('messages');
const restoreOffer = document.getElementById('restore');
const offerTemplate = document.getElementById('offer');
const statusLine = document.getElementById('status');
const paletteChoice = document.getElementById('palette');
const sizeChoice = document.getElementById('size');
const changeLine = document.getElementById('change');
const fileNameShown = document.getElementById('file-name');
// The status line's two texts, changed in place after every input.
const changeText = changeLine.appendChild(document.createTextNode(''));
const statusText = statusLine.appendChild(document.createTextNode(''));
const dropTarget = document.getElementById('drop');

// Pointer input goes to the program packed into one number (see
// backend_page.cpp): flag + kind * 2^20 + y * 2^10 + x.
const pointerFlag = 1 << 30;
const pointerKinds = { left: 0, other: 1, wheelUp: 2, wheelDown: 3 };

// Keys go to the program's PC keyboard table, the window's too (see
// morvilka_page_key in backend_page.cpp): the key's place on the keyboard
// (KeyboardEvent.code), what it types (key), and the modifiers held packed
// into one number.
const modifierBits = { shift: 1, ctrl: 2, alt: 4, altGr: 8, numLock: 16 };
const keyText = new TextEncoder();

// What one key press gives: { codes, editorActs }, its codes in order (an
// empty list for a key that gives none) and whether the editor does
// something with them, or null for a key that toggles full screen. The
// table gives the same for the same key, text and modifiers, so each is
// asked once.
const keyCodesKnown = new Map();   // `${modifiers} ${code} ${key}` -> { codes, editorActs } or null
function keyCodesOf(event) {
  const modifiers = (event.shiftKey ? modifierBits.shift : 0) | (event.ctrlKey ? modifierBits.ctrl : 0) |
    (event.altKey ? modifierBits.alt : 0) | (event.getModifierState('AltGraph') ? modifierBits.altGr : 0) |
    (event.getModifierState('NumLock') ? modifierBits.numLock : 0);
  const known = `${modifiers} ${event.code} ${event.key}`;
  if (!keyCodesKnown.has(known)) keyCodesKnown.set(known, keyCodesFromTable(event, modifiers));
  return keyCodesKnown.get(known);
}

function keyCodesFromTable(event, modifiers) {
  const code = keyText.encode(`${event.code}\0`);
  const key = keyText.encode(`${event.key}\0`);
  const codesRoom = 2;
  const buffer = Module._malloc(code.length + key.length + codesRoom);
  HEAPU8.set(code, buffer);
  HEAPU8.set(key, buffer + code.length);
  const codesAt = buffer + code.length + key.length;
  const count = Module._morvilka_page_key(buffer, buffer + code.length, modifiers, codesAt);
  const pressed = count < 0 ? null : {
    codes: Array.from(HEAPU8.subarray(codesAt, codesAt + count)),
    editorActs: Module._morvilka_page_editor_acts(codesAt, count) === 1,
  };
  Module._free(buffer);
  return pressed;
}

// The browser's own shortcuts (a key with Ctrl, Alt or the command key, or
// a function key) stay the browser's when the editor has no use for the
// key: reload, find, the page's zoom. The program still gets their codes,
// as a DOS program gets every key.
const modifierKeys = new Set(['Alt', 'AltGraph', 'Control', 'Meta', 'OS', 'Shift']);
function isBrowserShortcut(event, pressed) {
  if (pressed.editorActs || modifierKeys.has(event.key)) return false;
  return event.ctrlKey || event.altKey || event.metaKey || /^F\d+$/.test(event.key);
}

// What the inputs of one event do, said before the editor's status:
// `record` is the current record before them, when known. A click's words
// wait for what it did (page.clickWords).
const inputWords = new Map([
  [43, 'Forward.'], [45, 'Back.'], [26, 'Undone.'], [25, 'Redone.'],
]);
const pointerWords = new Map([[pointerKinds.wheelDown, 'Forward.'], [pointerKinds.wheelUp, 'Back.']]);
const digitZero = 48;                  // '0'; the types are the digits 0..6
const lastType = 6;
const clickPending = 'click';
const nothingChanged = 'Nothing changed.';
function describeInputs(inputs, record) {
  const input = inputs.at(-1);
  if (input >= pointerFlag) {
    const kind = (input - pointerFlag) >> 20;
    return kind === pointerKinds.left ? clickPending : pointerWords.get(kind) ?? '';
  }
  if (inputs.length === 2 && inputs[0] === 0) return 'Moved.';   // an arrow: 0, then its code
  const type = input - digitZero;
  if (type < 0 || type > lastType) return inputWords.get(input) ?? '';
  return record === null ? `Type ${type} set.` : `Record ${record} set to type ${type}.`;
}

// The record number in the editor's status text ("record N: ..."), or null.
function recordInStatus(text) {
  const found = /record (\d+)/.exec(text);
  return found ? Number(found[1]) : null;
}

// Lines of the program and of the page, newest last.
function showMessage(text) {
  console.log(text);
  const lines = (messages.textContent ? messages.textContent.split('\n') : []).concat(String(text));
  messages.textContent = lines.slice(-4).join('\n');
}

// The size of the chart on the page: "sharp" is the largest whole zoom, in
// device pixels, at which the screen fits; "fit" fills the room, smoothed.
// Until the user chooses, the page takes "fit" when the whole zoom would
// leave more than a quarter of the room empty.
const sizes = {
  chosen: null,                        // 'sharp', 'fit', or null for the default

  // The room for the chart in CSS pixels: the stage less its padding.
  room() {
    const style = getComputedStyle(stage);
    return {
      widthPx: stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
      heightPx: stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
    };
  },

  // The sharp size, or null when not even zoom 1 fits.
  sharp({ widthPx, heightPx }) {
    const ratio = window.devicePixelRatio || 1;
    const zoom = Math.floor(Math.min(widthPx * ratio / screenWidthPx, heightPx * ratio / screenHeightPx));
    return zoom >= 1 ? { widthPx: screenWidthPx * zoom / ratio, heightPx: screenHeightPx * zoom / ratio } : null;
  },

  fit({ widthPx, heightPx }) {
    const scale = Math.max(0, Math.min(widthPx / screenWidthPx, heightPx / screenHeightPx));
    return { widthPx: Math.floor(screenWidthPx * scale), heightPx: Math.floor(screenHeightPx * scale) };
  },

  choose(name) {
    this.chosen = name;
    storage.set(sizeStorageKey, name);
    fitCanvas();
  },
};

function fitCanvas() {
  const room = sizes.room();
  const sharp = sizes.sharp(room);
  const emptyShare = sharp ? 1 - sharp.widthPx * sharp.heightPx / (room.widthPx * room.heightPx) : 1;
  const mode = sizes.chosen ?? (emptyShare > 1 / 4 ? 'fit' : 'sharp');
  const size = mode === 'sharp' && sharp ? sharp : sizes.fit(room);
  sizeChoice.value = mode;
  // Below zoom 1 nearest pixels would drop rows and columns of the chart.
  canvas.classList.toggle('smooth', mode === 'fit' || !sharp);
  canvas.style.width = `${size.widthPx}px`;
  canvas.style.height = `${size.heightPx}px`;
}

// In full screen a browser takes Esc to leave it. Where it lets a page keep
// Esc (the keyboard lock), Esc still saves and a long press leaves; where
// not, the page says, once full screen is over, that Esc did not save.
const fullscreen = { leavingOnRequest: false, escapeKept: false };
function toggleFullscreen() {
  if (document.fullscreenElement) {
    fullscreen.leavingOnRequest = true;
    document.exitFullscreen();
  } else {
    document.documentElement.requestFullscreen().then(() => {
      navigator.keyboard?.lock?.(['Escape']).then(() => { fullscreen.escapeKept = true; }, () => {});
    }, (error) => showMessage(`No full screen: ${error.message}`));
  }
}

function fullscreenChanged() {
  const shown = document.fullscreenElement !== null;
  document.body.classList.toggle('fullscreen', shown);
  if (shown) return;
  if (!fullscreen.leavingOnRequest && !fullscreen.escapeKept) {
    showMessage('Full screen is over: in this browser Esc leaves full screen and does not save. ' +
      'Press Esc again to save.');
  }
  fullscreen.leavingOnRequest = false;
  fullscreen.escapeKept = false;
}

// One character a byte, a piece at a time, since a call takes only so many arguments.
function bytesToText(bytes) {
  const pieceBytes = 4096;
  let text = '';
  for (let at = 0; at < bytes.length; at += pieceBytes) text += String.fromCharCode(...bytes.subarray(at, at + pieceBytes));
  return text;
}
const textToBytes = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));
function sameBytes(one, other) {
  if (one.length !== other.length) return false;
  for (let index = 0; index < one.length; ++index) if (one[index] !== other[index]) return false;
  return true;
}

// Local storage where the browser allows it. A browser can refuse site data
// altogether (SecurityError on every access) or be full (QuotaExceededError
// on a write): the page then works on without it, and says so once, since
// codes not saved are then lost when the page is left.
const storage = {
  refusal: null,                       // the first error, once said

  // What `use` makes of local storage, or `fallback` when the browser refuses.
  guarded(use, fallback) {
    try {
      const area = window.localStorage;
      if (area) return use(area);
      this.refused(null);
      return fallback;
    } catch (error) {
      this.refused(error);
      return fallback;
    }
  },

  get(key) { return this.guarded((area) => area.getItem(key), null); },
  // Whether the value is stored.
  set(key, value) {
    return this.guarded((area) => {
      area.setItem(key, value);
      return true;
    }, false);
  },
  remove(key) { this.guarded((area) => area.removeItem(key), undefined); },
  keys() { return this.guarded((area) => Array.from({ length: area.length }, (_, index) => area.key(index)), []); },

  refused(error) {
    if (this.refusal) return;
    this.refusal = error ?? new Error('no local storage');
    const why = error?.name === 'QuotaExceededError' ? 'the browser\'s storage for this page is full'
      : 'the browser keeps no data for this page';
    showMessage(`Codes not saved cannot be kept for a reload (${why}): save before leaving the page.`);
  },
};

// Recovery: each tab keeps its codes not known to be saved in local storage,
// one entry { name, bytes, downloaded } per file name under
// recoveryKeyPrefix + tab + '.' + name. A tab writes only its own entries, so
// two tabs never overwrite each other's, and holds the lock of its name while
// it is open; the entries of a tab are offered back once its lock is free,
// that is once it is gone.
const tabId = window.crypto?.randomUUID?.() ?? `${Date.now().toString(36)}${Math.random().toString(36).slice(2)}`;
const tabLockName = (tab) => `morvilka.tab.${tab}`;
const recoveryKey = (name) => `${recoveryKeyPrefix}${tabId}.${name}`;

function storedEntry(key) {
  try {
    const entry = JSON.parse(storage.get(key));
    if (!entry || typeof entry.name !== 'string' || typeof entry.bytes !== 'string') return null;
    return { name: entry.name, bytes: entry.bytes, downloaded: entry.downloaded === true };
  } catch {
    return null;
  }
}

// The tab a recovery key belongs to; null for the older single entry.
function recoveryTab(key) {
  if (key === olderRecoveryKey || !key.startsWith(recoveryKeyPrefix)) return null;
  return key.slice(recoveryKeyPrefix.length).split('.')[0];
}

// Offers back the entries of every other tab, each tab's once it is gone.
function offerLeftCodes() {
  navigator.locks?.request(tabLockName(tabId), () => new Promise(() => {})).catch(() => {});
  const tabs = new Set();
  for (const key of storage.keys()) {
    if (key === olderRecoveryKey) page.offer(key);
    const tab = recoveryTab(key);
    if (tab !== null && tab !== tabId) tabs.add(tab);
  }
  for (const tab of tabs) {
    const offerTab = () => {
      for (const key of storage.keys()) if (recoveryTab(key) === tab) page.offer(key);
    };
    if (navigator.locks) {
      navigator.locks.request(tabLockName(tab), offerTab).catch(offerTab);
    } else {
      offerTab();
    }
  }
}

// The user's file names stand for files in filesFolder: a name that cannot
// be one there (empty, "." or "..", holding "/") is edited under a name that
// can, said on the page.
function fileNameFor(name) {
  const plain = name.replace(/[/\0]/g, '_');
  const usable = plain === '' || plain === '.' || plain === '..' ? 'unnamed.dat' : plain;
  if (usable !== name) showMessage(`"${name}" cannot name a file here; it is edited and saved as ${usable}.`);
  return usable;
}

// Why a call into the in-memory file system failed, in words.
function fileError(error) {
  const code = error?.errno !== undefined ? ` (error ${error.errno})` : '';
  return `${error?.message ?? error}${code}`;
}

function download(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Hands saved bytes to the browser. For the Save button, where the browser
// has a save dialog (it opens only on a click, so not for Esc), the dialog's
// answer tells whether the file was written: resolves to { savedAs }, the
// name the user gave it, or throws (AbortError when cancelled). Otherwise a
// plain download, whose outcome the page cannot see: resolves to 'handed'.
async function savedToBrowser(bytes, name, clicked) {
  if (!clicked || !window.showSaveFilePicker || !navigator.userActivation?.isActive) {
    download(bytes, name);
    return 'handed';
  }
  const handle = await window.showSaveFilePicker({ suggestedName: name });
  const writable = await handle.createWritable();
  await writable.write(bytes);
  await writable.close();
  return { savedAs: handle.name };
}

// The palettes the program has ({ name: RGBA words as ImageData holds them }),
// in its order, the default first.
function programPalettes() {
  const palettes = new Map();
  const name = Module._malloc(64);
  const rgb = Module._malloc(48);
  for (let index = 0; ; ++index) {
    const length = Module._morvilka_page_palette(index, name, 64, rgb);
    if (length < 0) break;
    const words = new Uint32Array(16);
    const view = new DataView(words.buffer);
    for (let colour = 0; colour < 16; ++colour) {
      const [r, g, b] = HEAPU8.subarray(rgb + 3 * colour, rgb + 3 * colour + 3);
      view.setUint32(4 * colour, ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0, false);
    }
    palettes.set(bytesToText(HEAPU8.subarray(name, name + length)), words);
  }
  Module._free(name);
  Module._free(rgb);
  return palettes;
}

// The program's side: what backend_page.cpp calls.
const page = {
  palettes: null,                      // programPalettes(), once the program runs
  palette: null,                       // colour number -> RGBA word
  screen: null,                        // holdScreen(): where the canvas's pixels are in the program's memory
  inputs: [],                          // inputs not yet taken
  inputWaiter: null,                   // takes the input the program waits for
  run: { words: 1, name: newFileName, unsaved: false },
  running: false,
  leaving: false,                      // the run ends because another file was opened
  saveClicked: false,                  // the run ends by the Save button
  nextOpen: null,                      // { name, bytes or null, unsaved, takeOver } to run next
  savedCodes: null,                    // the bytes the file of this run holds (Uint8Array)
  notedCodes: null,                    // the codes at the last frame of this run
  codesAt: 0,                          // where the program copies them (noteCodes)
  lastSaved: null,                     // the file's bytes as opened or last saved; null: none (new, restored)
  unsaved: false,
  unsavedEntry: null,                  // { name, codes } of this run while they are not saved
  downloadedCodes: new Map(),          // name -> bytes handed to a download not known to have arrived
  storedEntries: new Map(),            // recovery key -> the JSON this tab stored there
  offers: new Map(),                   // recovery key -> { name, bytes, downloaded } of a gone tab
  offerRows: new Map(),                // recovery key -> the offer's row on the page
  keyPressedAt: 0,
  lastChange: null,                    // what the inputs of the last event did, until the status says it
  statusRecord: null,                  // the current record as the status last said
  storeScheduled: false,               // a write of local storage waits for the next task
  timing: { firstFrameAt: 0, keyToFrameMs: [] },
  settled: false,                      // what waits for the first frame is done

  open(title) {
    if (!this.palettes) {
      this.offerPalettes();
      for (const control of document.querySelectorAll('[data-needs-program]')) control.disabled = false;
    }
    document.title = title;
    fileNameShown.textContent = this.run.name;
  },

  offerPalettes() {
    this.palettes = programPalettes();
    for (const name of this.palettes.keys()) paletteChoice.add(new Option(name, name));
    const stored = storage.get(paletteStorageKey);
    this.choosePalette(this.palettes.has(stored) ? stored : this.palettes.keys().next().value);
  },

  // Shows the screen in the palette `name` from now on, the canvas at once
  // once it shows a frame (the first frame paints it all anyway).
  choosePalette(name) {
    paletteChoice.value = name;
    this.palette = this.palettes.get(name);
    if (this.screen) HEAPU32.set(this.palette, this.screen.paletteAt / 4);
    storage.set(paletteStorageKey, name);
    if (this.timing.firstFrameAt) this.draw(0, 0, canvas.width - 1, canvas.height - 1);
  },

  present(heap, pixels, widthPx, heightPx, leftPx, topPx, rightPx, bottomPx) {
    if (!this.screen || canvas.width !== widthPx || canvas.height !== heightPx) {
      canvas.width = widthPx;
      canvas.height = heightPx;
      this.holdScreen(widthPx, heightPx);
    }
    const { shownAt } = this.screen;
    for (let y = topPx; y <= bottomPx; ++y) {
      const row = y * widthPx;
      heap.copyWithin(shownAt + row + leftPx, pixels + row + leftPx, pixels + row + rightPx + 1);
    }
    this.draw(leftPx, topPx, rightPx, bottomPx);
  },

  // Once a frame's rectangles are all on the canvas: the codes kept for a
  // restore, and the frame's timing, up to where the browser may paint.
  frameShown() {
    this.noteCodes();
    const now = performance.now();
    if (!this.timing.firstFrameAt) {
      this.timing.firstFrameAt = now;
      afterFirstPaint(settle);
    }
    if (this.keyPressedAt) this.timing.keyToFrameMs.push(now - this.keyPressedAt);
    this.keyPressedAt = 0;
  },

  // Where the editor is, or what it asks, after every input, without the
  // title that starts the program's status (the page's title and its bar
  // show that); the live region around it says first what the input changed.
  showStatus(text) {
    const titled = `${document.title} - `;
    const where = text.startsWith(titled) ? text.slice(titled.length) : text;
    const record = recordInStatus(where);
    const said = this.lastChange === clickPending ? this.clickWords(this.statusRecord, record) : this.lastChange;
    const change = said ? `${said} ` : '';
    if (changeText.data !== change) changeText.data = change;
    if (statusText.data !== where) statusText.data = where;
    this.lastChange = null;
    this.statusRecord = record;
  },

  // The shown colour numbers onto the canvas, for the rectangle given by its
  // edges, coloured by the program (morvilka_page_rgba) in its memory,
  // which never grows, so views of it stay valid: the screen's RGBA pixels
  // are one ImageData, of which only the rectangle goes to the canvas.
  draw(leftPx, topPx, rightPx, bottomPx) {
    const w = rightPx - leftPx + 1;
    const h = bottomPx - topPx + 1;
    if (w <= 0 || h <= 0) return;
    const { shownAt, paletteAt, rgbaAt, image } = this.screen;
    Module._morvilka_page_rgba(shownAt, canvas.width, leftPx, topPx, w, h, paletteAt, rgbaAt);
    context.putImageData(image, 0, 0, leftPx, topPx, w, h);
  },

  // The program's memory the canvas is drawn from, for a screen of the
  // given size: the shown colour numbers, the palette's 16 RGBA words and
  // the RGBA pixels of the whole screen.
  holdScreen(widthPx, heightPx) {
    if (this.screen) Module._free(this.screen.shownAt);
    const pixelCount = widthPx * heightPx;
    const shownAt = Module._malloc(pixelCount + 4 * 16 + 4 * pixelCount);
    const paletteAt = shownAt + pixelCount + (4 - pixelCount % 4) % 4;
    const rgbaAt = paletteAt + 4 * 16;
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgbaAt, 4 * pixelCount), widthPx, heightPx);
    this.screen = { shownAt, paletteAt, rgbaAt, image };
    if (this.palette) HEAPU32.set(this.palette, paletteAt / 4);
  },

  // Hands the program its next input through `take`: at once when one is
  // waiting, else from the event that brings one (pushInputs), so that the
  // program handles it before that event's handler returns.
  nextInput(take) {
    // The program passes on its status only when it changed: an event whose
    // inputs changed nothing gets no status, and the word said before goes.
    if (this.lastChange !== null && this.inputs.length === 0) {
      const change = this.lastChange ? `${nothingChanged} ` : '';
      if (changeText.data !== change) changeText.data = change;
      this.lastChange = null;
    }
    if (this.inputs.length > 0) {
      take(this.inputs.shift());
    } else {
      this.inputWaiter = take;
    }
  },

  // Called before each run with the exit code of the last one (-1 at first).
  async nextRun(exitCode) {
    this.running = false;
    if (exitCode < 0) this.enterFilesFolder();
    const leftUnsaved = exitCode === exitLeftUnsaved && !this.leaving;
    if (leftUnsaved) this.dropUnsaved();
    const saved = exitCode >= 0 && !this.leaving && !leftUnsaved ? await this.finishSave(exitCode) : true;
    this.leaving = false;
    this.saveClicked = false;
    this.inputs = [];
    if (this.nextOpen) {
      const { name, bytes, unsaved, takeOver } = this.nextOpen;
      this.nextOpen = null;
      this.run = { words: 2, name: fileNameFor(name), unsaved, takeOver };
      this.lastSaved = unsaved ? null : bytes;
      this.placeFile(bytes);
    } else if (leftUnsaved) {
      this.run = { words: this.lastSaved ? 2 : 1, name: this.run.name, unsaved: false };
      this.placeFile(this.lastSaved);
    } else if (exitCode >= 0) {
      // The program wrote the file even when the browser then did not save
      // it: the next run reads those codes and goes on with the session.
      this.run = { words: 2, name: this.run.name, unsaved: !saved, goesOn: exitCode === 0 };
    }
    this.savedCodes = null;
    this.notedCodes = null;
    this.running = true;
    return this.run.words;
  },

  enterFilesFolder() {
    try {
      FS.mkdirTree(filesFolder);
      FS.chdir(filesFolder);
    } catch (error) {
      showMessage(`The page could not make its folder for files (${fileError(error)}).`);
    }
  },

  // Puts the bytes of the file to run next in the in-memory folder (none
  // when the browser could not read it), in place of an earlier one.
  placeFile(bytes) {
    const { name } = this.run;
    try {
      if (FS.analyzePath(name).exists) FS.unlink(name);
      if (bytes) FS.writeFile(name, bytes);
    } catch (error) {
      showMessage(`The page could not hold ${name} in memory (${fileError(error)}).`);
    }
  },

  runName() { return this.run.name; },

  // Whether this run goes on where the last one ended (after a save of the same file).
  runGoesOn() { return this.run.goesOn === true; },

  // Ctrl+Q twice: the edits since the last save are gone, also this tab's
  // entry of them in local storage (a download's copy of the last save stays).
  dropUnsaved() {
    showMessage(`Left ${this.run.name} without saving; the edits since it was last saved are gone.`);
    this.unsaved = false;
    this.unsavedEntry = null;
    this.storeCodes();
  },

  // The title of a failure's message box; its lines are on the page already.
  showTitle(title) { showMessage(title); },

  // After a run that saved: hands the file to the browser. Resolves to
  // whether the codes are now saved (false keeps them as not saved); a plain
  // download keeps a recovery copy, since the page cannot see it arrive.
  async finishSave(exitCode) {
    const { name } = this.run;
    if (exitCode !== 0) {
      showMessage(`${name} was not saved, so nothing was downloaded.`);
      return true;
    }
    let bytes = null;
    const clicked = this.saveClicked;
    this.saveClicked = false;
    try {
      bytes = FS.readFile(name);
    } catch (error) {
      showMessage(`${name} was saved, but the page could not read it back (${fileError(error)}). ` +
        'Its codes are kept as not saved.');
      return false;
    }
    let outcome = '';
    try {
      outcome = await savedToBrowser(bytes, name, clicked);
    } catch (error) {
      const why = error?.name === 'AbortError' ? 'the save was cancelled' : `${error?.message ?? error}`;
      showMessage(`${name} was not saved: ${why}. Its codes are kept as not saved.`);
      return false;
    }
    this.downloadedCodes.delete(name);
    this.lastSaved = bytes;
    if (outcome !== 'handed') {
      const renamed = outcome.savedAs && outcome.savedAs !== name ? ` as ${outcome.savedAs}` : '';
      showMessage(`Saved ${name} (${bytes.length} bytes)${renamed}.`);
    } else {
      this.downloadedCodes.set(name, bytesToText(bytes));
      showMessage(`${name} (${bytes.length} bytes) went to the browser's downloads. The page cannot see ` +
        'whether the download arrives, ' + (storage.refusal
        ? 'and the browser keeps no data for it: leave the page only once the file is there.'
        : 'so it keeps these codes to offer back until a confirmed save or Discard.'));
    }
    this.unsaved = false;
    this.unsavedEntry = null;
    this.storeCodes();
    return true;
  },

  // Whether there are edits to save, kept in local storage while there are:
  // the bytes Esc would save now, looked at again only when they changed.
  noteCodes() {
    const codes = this.codesNow();
    if (codes === null) return;
    if (this.notedCodes !== null && sameBytes(codes, this.notedCodes)) return;
    this.notedCodes = codes.slice();
    if (this.savedCodes === null) this.savedCodes = this.run.unsaved ? new Uint8Array(0) : this.notedCodes;
    this.unsaved = this.run.unsaved || !sameBytes(this.notedCodes, this.savedCodes);
    this.unsavedEntry = this.unsaved ? { name: this.run.name, codes: this.notedCodes } : null;
    this.storeSoon();
  },

  // The bytes Esc would save now, as a view of the program's memory; null
  // between runs.
  codesNow() {
    this.codesAt ||= Module._malloc(maxFileBytes);
    const count = Module._morvilka_page_codes(this.codesAt, maxFileBytes);
    return count < 0 ? null : HEAPU8.subarray(this.codesAt, this.codesAt + count);
  },

  // What a click did, from the current record before it (`before`) and after
  // (`after`), and the codes before it: a legend row set the type of the
  // record it was at, as its digit does, or a marker was chosen, or nothing.
  clickWords(before, after) {
    if (before === null || after === null) return '';
    const set = this.codesNow()?.[before];
    if (set !== undefined && set !== this.notedCodes?.[before]) return `Record ${before} set to type ${set - digitZero}.`;
    return after === before ? nothingChanged : `Record ${after} chosen.`;
  },

  // Writes local storage after the frame is on the screen, not before the
  // browser may paint it; leaving the page writes at once (flushStore).
  storeSoon() {
    if (this.storeScheduled) return;
    this.storeScheduled = true;
    setTimeout(() => this.flushStore(), 0);
  },

  flushStore() {
    if (!this.storeScheduled) return;
    this.storeScheduled = false;
    this.storeCodes();
  },

  // Local storage keeps this tab's entries: per file name, the codes of this
  // run while they are not saved, else those of a download not known to
  // have arrived. Writes only what changed; a write the browser refuses
  // leaves the entry as it was, to be tried again with the next change.
  storeCodes() {
    const entries = new Map();
    for (const [name, bytes] of this.downloadedCodes) entries.set(name, { name, bytes, downloaded: true });
    if (this.unsavedEntry) {
      const { name, codes } = this.unsavedEntry;
      entries.set(name, { name, bytes: bytesToText(codes), downloaded: false });
    }
    const stored = new Map();
    for (const [name, entry] of entries) {
      const key = recoveryKey(name);
      const text = JSON.stringify(entry);
      const written = this.storedEntries.get(key) === text || storage.set(key, text);
      stored.set(key, written ? text : this.storedEntries.get(key));
    }
    for (const key of this.storedEntries.keys()) if (!stored.has(key)) storage.remove(key);
    this.storedEntries = stored;
    this.storeScheduled = false;
    // A restored entry is dropped once this tab keeps its codes.
    if (this.run.takeOver && stored.get(recoveryKey(this.run.name)) !== undefined) {
      storage.remove(this.run.takeOver);
      this.run.takeOver = null;
    }
  },

  // Key codes or packed pointer inputs for the program, in order; the event
  // that gave them came at `eventAt`.
  pushInputs(inputs, eventAt = performance.now()) {
    if (inputs.length === 0) return;
    this.lastChange = describeInputs(inputs, this.statusRecord);
    this.inputs.push(...inputs);
    this.keyPressedAt = eventAt;
    if (this.inputWaiter) {
      const take = this.inputWaiter;
      this.inputWaiter = null;
      take(this.inputs.shift());
    }
  },

  pushPointer(kind, event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
    const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    this.pushInputs([pointerFlag + kind * (1 << 20) + y * (1 << 10) + x]);
  },

  // Ends the run without a download and opens `request` next; false when
  // the user would rather keep the unsaved edits.
  openNext(request) {
    if (this.unsaved && !confirm(`${this.run.name} has edits that were not saved. Open ${request.name} anyway?`)) {
      return false;
    }
    this.nextOpen = request;
    if (this.running) {
      this.leaving = true;
      this.inputs = [];
      this.pushInputs([escKeyCode]);
    }
    return true;
  },

  // Offers back the entry stored under `key`, with Restore and Discard; an
  // entry the same as one offered already is dropped.
  offer(key) {
    const entry = storedEntry(key);
    if (!entry || this.offers.has(key)) return;
    const same = (offered) => offered.name === entry.name && offered.bytes === entry.bytes &&
      offered.downloaded === entry.downloaded;
    if ([...this.offers.values()].some(same)) {
      storage.remove(key);
      return;
    }
    this.offers.set(key, entry);
    const row = offerTemplate.content.firstElementChild.cloneNode(true);
    row.querySelector('.offer-name').textContent = entry.name;
    row.querySelector('.offer-why').textContent = entry.downloaded
      ? 'went to a download the page could not see arrive.' : 'were not saved when the page was left.';
    row.querySelector('.offer-restore').addEventListener('click', () => {
      canvas.focus();
      if (storage.get(key) === null) {
        showMessage(`The codes of ${entry.name} were restored or discarded in another tab.`);
        this.withdrawOffer(key);
        return;
      }
      const request = { name: entry.name, bytes: textToBytes(entry.bytes), unsaved: true, takeOver: key };
      if (this.openNext(request)) this.withdrawOffer(key);
    });
    row.querySelector('.offer-discard').addEventListener('click', () => {
      canvas.focus();
      storage.remove(key);
      this.withdrawOffer(key);
    });
    this.offerRows.set(key, row);
    restoreOffer.append(row);
    restoreOffer.hidden = false;
  },

  withdrawOffer(key) {
    this.offers.delete(key);
    this.offerRows.get(key)?.remove();
    this.offerRows.delete(key);
    restoreOffer.hidden = this.offers.size === 0;
  },

  // Another tab restored or discarded what this one offers: the offer goes too.
  withdrawOffersGoneElsewhere() {
    for (const key of [...this.offers.keys()]) if (storage.get(key) === null) this.withdrawOffer(key);
  },
};

// `name` with its extension (after the last dot of the last part) replaced
// by `extension`, or with `extension` added when it has none.
function withExtension(name, extension) {
  const dot = name.lastIndexOf('.');
  return `${dot > 0 && dot > name.lastIndexOf('/') ? name.slice(0, dot) : name}.${extension}`;
}

// Bytes the program writes through a copy-out call (main_page.cpp): the
// call is made again when the first buffer was too small; null between runs.
function programBytes(call) {
  let capacity = 65536;
  for (;;) {
    const buffer = Module._malloc(capacity);
    const length = call(buffer, capacity);
    const bytes = length < 0 || length > capacity ? null : HEAPU8.slice(buffer, buffer + length);
    Module._free(buffer);
    if (length <= capacity) return bytes;
    capacity = length;
  }
}

// The Picture button: the chart of the codes being edited as the program's
// own SVG (what --render=NAME.svg writes for them), in the chosen palette,
// and the canvas as it shows now as a PNG.
function downloadPicture() {
  const svgName = withExtension(page.run.name, 'svg');
  const paletteIndex = [...page.palettes.keys()].indexOf(paletteChoice.value);
  const names = [page.run.name, svgName].map((name) => {
    const bytes = new TextEncoder().encode(name);
    const address = Module._malloc(bytes.length + 1);
    HEAPU8.set(bytes, address);
    HEAPU8[address + bytes.length] = 0;
    return address;
  });
  const svg = programBytes((buffer, capacity) =>
    Module._morvilka_page_picture(names[0], names[1], paletteIndex, buffer, capacity));
  names.forEach((address) => Module._free(address));
  if (!svg) {
    showMessage('There is no chart to save yet.');
    return;
  }
  download(svg, svgName);
  const pngName = withExtension(page.run.name, 'png');
  canvas.toBlob((png) => download(png, pngName), 'image/png');
  showMessage(`Saved the picture as ${svgName} and the screen as ${pngName}; the browser downloads them.`);
}

// The Table button: what --export=NAME.csv writes for the codes being edited.
function downloadTable() {
  const csvName = withExtension(page.run.name, 'csv');
  const csv = programBytes((buffer, capacity) => Module._morvilka_page_table(buffer, capacity));
  if (!csv) {
    showMessage('There is no table to save yet.');
    return;
  }
  download(csv, csvName);
  showMessage(`Saved the table as ${csvName}; the browser downloads it.`);
}

async function openFile(file) {
  let bytes = null;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    showMessage(`The browser could not read ${file.name} (${error.message}).`);
  }
  page.openNext({ name: file.name, bytes, unsaved: false, takeOver: null });
}

// Keys go to the program while the chart has the focus, or while nothing
// has it (a first-time visitor types at once); every other control keeps
// the browser's keys, and Tab always moves the focus.
function keysGoToProgram(event) {
  const focused = document.activeElement;
  return (focused === canvas || focused === null || focused === document.body) && event.key !== 'Tab';
}

document.addEventListener('keydown', (event) => {
  const eventAt = performance.now();
  // Until the program's runtime is there, the browser keeps its keys.
  if (!Module._morvilka_page_key || !keysGoToProgram(event)) return;
  const pressed = keyCodesOf(event);
  if (pressed === null) {
    event.preventDefault();
    if (!event.repeat) toggleFullscreen();
    return;
  }
  const forTheEditor = pressed.codes.length > 0 || event.altKey || event.ctrlKey;
  if (forTheEditor && !isBrowserShortcut(event, pressed)) event.preventDefault();
  page.pushInputs(pressed.codes, eventAt);
});

// A click or a tap: a tap on a marker selects it as a click does.
canvas.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  canvas.focus();
  page.pushPointer(event.button === 0 ? pointerKinds.left : pointerKinds.other, event);
});
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
// One wheel input per event; a notch towards the user (down) steps forward.
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  if (event.deltaY !== 0) page.pushPointer(event.deltaY > 0 ? pointerKinds.wheelDown : pointerKinds.wheelUp, event);
}, { passive: false });
paletteChoice.addEventListener('change', () => page.choosePalette(paletteChoice.value));
sizeChoice.addEventListener('change', () => sizes.choose(sizeChoice.value));

document.getElementById('open').addEventListener('change', (event) => {
  const [file] = event.target.files;
  event.target.value = '';
  canvas.focus();
  if (file) openFile(file);
});

function saveClicked() {
  page.saveClicked = true;
  page.pushInputs([escKeyCode]);
}
document.getElementById('save').addEventListener('click', () => {
  canvas.focus();
  saveClicked();
});
// The pad: the editor's keys as buttons, for touch screens. A button keeps
// the focus, so that Enter or Space presses it again.
for (const button of document.querySelectorAll('#pad button')) {
  button.addEventListener('click', () => {
    if (button.dataset.save !== undefined) {
      saveClicked();
    } else {
      page.pushInputs(button.dataset.codes.split(' ').map(Number));
    }
  });
}
document.getElementById('picture').addEventListener('click', () => {
  canvas.focus();
  downloadPicture();
});
document.getElementById('table').addEventListener('click', () => {
  canvas.focus();
  downloadTable();
});

// The drop target shows while a file is dragged over the page.
const dragsFiles = (event) => event.dataTransfer?.types.includes('Files') ?? false;
window.addEventListener('dragover', (event) => {
  event.preventDefault();
  if (dragsFiles(event)) dropTarget.hidden = false;
});
window.addEventListener('dragleave', (event) => {
  if (!event.relatedTarget) dropTarget.hidden = true;
});
window.addEventListener('drop', (event) => {
  event.preventDefault();
  dropTarget.hidden = true;
  const [file] = event.dataTransfer.files;
  if (file) openFile(file);
});
window.addEventListener('beforeunload', (event) => {
  page.flushStore();
  // Without local storage a download not known to have arrived is all there is.
  const downloadsAtRisk = storage.refusal !== null && page.downloadedCodes.size > 0;
  if (!page.unsaved && !downloadsAtRisk) return;
  event.preventDefault();
  event.returnValue = '';
});
window.addEventListener('pagehide', () => page.flushStore());
window.addEventListener('storage', () => page.withdrawOffersGoneElsewhere());
// The room for the chart changes with the window, and with the lines of
// the bar above it; the observer also sizes the chart at first, once the
// page is laid out anyway.
new ResizeObserver(fitCanvas).observe(stage);
document.addEventListener('fullscreenchange', fullscreenChanged);

// Loads the program: morvilka.js, which is handed the compiled wasm file
// (compiledProgram) when it asks for it. Whatever fails is said on the
// page, so that it is never left blank.
const loadFailure = (what) => showMessage(`The program could not be loaded: ${what}. Reload the page to try again.`);

function loadProgram() {
  if (location.protocol === 'file:') {
    showMessage('This page was opened as a file, and browsers do not run the program from files. ' +
      'Serve its folder with a web server instead: scripts/web.sh builds the page and serves it on ' +
      'http://127.0.0.1:8000/ (any static web server will do).');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    loadFailure('this browser runs no WebAssembly');
    return;
  }
  // Instantiated once morvilka.js has the imports.
  Module.instantiateWasm = (imports, receive) => {
    compiledProgram.then((module) => WebAssembly.instantiate(module, imports).then((instance) => ({ instance, module })))
      .then(({ instance, module }) => receive(instance, module),
        (error) => loadFailure(`morvilka.wasm (${error?.message ?? error})`));
    return {};
  };
  Module.onAbort = (what) => showMessage(`The program stopped: ${what}. Reload the page to start it again.`);
  const script = document.createElement('script');
  script.src = `morvilka.js${buildQuery}`;
  script.addEventListener('error', () => loadFailure('morvilka.js did not arrive'));
  document.body.append(script);
}

// Offline use: the service worker keeps the page's files (sw.js).
function keepForOffline() {
  if (!navigator.serviceWorker || location.protocol === 'file:') return;
  navigator.serviceWorker.register('sw.js').catch((error) => {
    console.log(`No offline copy: ${error.message}`);
  });
}

// Runs `work` once the browser has painted what is drawn now: in a task
// of its own after the next frame.
function afterFirstPaint(work) {
  requestAnimationFrame(() => setTimeout(work, 0));
}

// What the page does once the first chart is on the screen, so that it
// does not hold the chart back: the focus for keys, the codes of gone tabs
// offered back, the offline copy.
function settle() {
  if (document.activeElement === document.body) canvas.focus();
  offerLeftCodes();
  keepForOffline();
  page.settled = true;
}

window.Module = { page, print: showMessage, printErr: showMessage };
loadProgram();
const storedSize = storage.get(sizeStorageKey);
if (storedSize === 'sharp' || storedSize === 'fit') sizes.chosen = storedSize;
})();
