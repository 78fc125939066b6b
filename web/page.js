// The page around the program (morvilka.js, morvilka.wasm): it shows the
// program's screen on the canvas at the largest whole zoom that fits, in the
// palette chosen on the page, turns the browser's key and pointer events into
// the inputs the window sends, and hands the program its runs: a new file
// first, then each file opened with the chooser or dropped on the page, as
// `morvilka NAME NAME` would open it. Esc (or the Save button) ends a run: the
// program saves through its own writer into its in-memory folder and the page
// downloads those bytes, then edits the saved file on. Unsaved codes are kept
// in local storage so that an accidental reload can bring them back. Start
// reading at `page`, the calls the program makes (src/backend/backend_page.cpp).
// Everything is private to this script but the object Module, where the
// program's runtime looks.
(() => {
'use strict';

const screenWidthPx = 640;
const screenHeightPx = 480;
const newFileName = 'new.dat';
const storageKey = 'morvilka.unsaved';
const paletteStorageKey = 'morvilka.palette';
const escKeyCode = 27;
const maxFileBytes = 256;   // a position file has 190 bytes; this leaves room

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const stage = document.getElementById('stage');
const messages = document.getElementById('messages');
const restoreOffer = document.getElementById('restore');
const paletteChoice = document.getElementById('palette');

// Pointer input goes to the program packed into one number (see
// backend_page.cpp): flag + kind * 2^20 + y * 2^10 + x.
const pointerFlag = 1 << 30;
const pointerKinds = { left: 0, other: 1, wheelUp: 2, wheelDown: 3 };

// Keys by their place on the keyboard (KeyboardEvent.code), as the window
// sends them: characters, and 0 followed by a scan code for keys without one.
const characterKeys = {
  Escape: 27, Enter: 13, NumpadEnter: 13, Backspace: 8, Tab: 9,
  NumpadAdd: 43, NumpadSubtract: 45, NumpadMultiply: 42, NumpadDivide: 47,
};
const scanCodeKeys = {
  ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73, PageDown: 81,
  Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  F12: 134,
};
// With NumLock off (or Shift held with it on) the keypad moves; 5 gives nothing.
const keypadNavigation = {
  Numpad0: 82, Numpad1: 79, Numpad2: 80, Numpad3: 81, Numpad4: 75, Numpad5: null, Numpad6: 77, Numpad7: 71,
  Numpad8: 72, Numpad9: 73, NumpadDecimal: 83,
};
const keypadCharacters = {
  Numpad0: '0', Numpad1: '1', Numpad2: '2', Numpad3: '3', Numpad4: '4', Numpad5: '5', Numpad6: '6',
  Numpad7: '7', Numpad8: '8', Numpad9: '9', NumpadDecimal: '.',
};
// Alt+letter gives the letter key's scan code, Alt+1..Alt+0 give 120..129.
const altScanCodes = {
  KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25,
  KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38,
  KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50,
  Digit1: 120, Digit2: 121, Digit3: 122, Digit4: 123, Digit5: 124, Digit6: 125, Digit7: 126, Digit8: 127,
  Digit9: 128, Digit0: 129,
};

// The codes of one key press, in order; an empty list for a key that gives none.
function keyCodesOf(event) {
  const altGr = event.getModifierState('AltGraph');
  const ctrl = event.ctrlKey && !altGr;
  const alt = event.altKey && !altGr;
  const keypadDigits = event.getModifierState('NumLock') !== event.shiftKey;
  const code = event.code;
  if (code in characterKeys) return [characterKeys[code]];
  if (code in scanCodeKeys) return [0, scanCodeKeys[code]];
  if (code in keypadCharacters && keypadDigits && !ctrl && !alt) return [keypadCharacters[code].charCodeAt(0)];
  if (code in keypadNavigation && !keypadDigits) {
    return keypadNavigation[code] === null ? [] : [0, keypadNavigation[code]];
  }
  if (alt) return code in altScanCodes ? [0, altScanCodes[code]] : [];
  if (ctrl) return /^Key[A-Z]$/.test(code) ? [code.charCodeAt(3) - 64] : [];
  // Printable ASCII as the layout types it; other characters give nothing.
  const typed = event.key.length === 1 ? event.key.charCodeAt(0) : -1;
  return typed >= 32 && typed < 127 ? [typed] : [];
}

function isFullscreenToggle(event) {
  return event.code === 'F11' || (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter'));
}

// Lines of the program and of the page, newest last.
function showMessage(text) {
  console.log(text);
  const lines = (messages.textContent ? messages.textContent.split('\n') : []).concat(String(text));
  messages.textContent = lines.slice(-4).join('\n');
  fitCanvas();
}

// The largest whole zoom, in device pixels, at which the screen fits.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const zoom = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / screenWidthPx,
                                               stage.clientHeight * ratio / screenHeightPx)));
  canvas.style.width = `${screenWidthPx * zoom / ratio}px`;
  canvas.style.height = `${screenHeightPx * zoom / ratio}px`;
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    document.documentElement.requestFullscreen().catch((error) => showMessage(`No full screen: ${error.message}`));
  }
}

const bytesToText = (bytes) => Array.from(bytes, (byte) => String.fromCharCode(byte)).join('');
const textToBytes = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));

function download(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function readStoredCodes() {
  try {
    const stored = JSON.parse(localStorage.getItem(storageKey));
    return stored && typeof stored.name === 'string' && typeof stored.bytes === 'string' ? stored : null;
  } catch {
    return null;
  }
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
  shown: new Uint8Array(screenWidthPx * screenHeightPx),   // colour numbers on the canvas
  inputs: [],                          // inputs not yet taken
  inputWaiter: null,                   // resolves the pending nextInput
  run: { words: 1, name: newFileName, unsaved: false },
  running: false,
  leaving: false,                      // the run ends because another file was opened
  nextOpen: null,                      // { name, bytes or null, unsaved } to run next
  savedCodes: null,                    // the bytes the file of this run holds
  unsaved: false,
  unsavedEntry: null,                  // { name, bytes } of this run while they are not saved
  offered: null,                       // { name, bytes } from an earlier visit, offered back
  keyPressedAt: 0,
  timing: { firstFrameAt: 0, keyToFrameMs: [] },

  open(title) {
    if (!this.palettes) this.offerPalettes();
    document.title = title;
  },

  offerPalettes() {
    this.palettes = programPalettes();
    for (const name of this.palettes.keys()) paletteChoice.add(new Option(name, name));
    const stored = localStorage.getItem(paletteStorageKey);
    this.choosePalette(this.palettes.has(stored) ? stored : this.palettes.keys().next().value);
  },

  // Shows the screen in the palette `name` from now on, the canvas at once.
  choosePalette(name) {
    paletteChoice.value = name;
    this.palette = this.palettes.get(name);
    localStorage.setItem(paletteStorageKey, name);
    this.draw(0, 0, canvas.width - 1, canvas.height - 1);
  },

  present(heap, pixels, widthPx, heightPx, leftPx, topPx, rightPx, bottomPx) {
    if (canvas.width !== widthPx || canvas.height !== heightPx) {
      canvas.width = widthPx;
      canvas.height = heightPx;
      this.shown = new Uint8Array(widthPx * heightPx);
    }
    for (let y = topPx; y <= bottomPx; ++y) {
      const row = y * widthPx;
      this.shown.set(heap.subarray(pixels + row + leftPx, pixels + row + rightPx + 1), row + leftPx);
    }
    this.draw(leftPx, topPx, rightPx, bottomPx);
  },

  // Once a frame's rectangles are all on the canvas: its timing, and the codes kept for a restore.
  frameShown() {
    const now = performance.now();
    if (!this.timing.firstFrameAt) this.timing.firstFrameAt = now;
    if (this.keyPressedAt) this.timing.keyToFrameMs.push(now - this.keyPressedAt);
    this.keyPressedAt = 0;
    this.noteCodes();
  },

  // The shown colour numbers onto the canvas, for the rectangle given by its edges.
  draw(leftPx, topPx, rightPx, bottomPx) {
    const w = rightPx - leftPx + 1;
    const h = bottomPx - topPx + 1;
    if (w <= 0 || h <= 0) return;
    const image = context.createImageData(w, h);
    const rgba = new Uint32Array(image.data.buffer);
    for (let y = 0; y < h; ++y) {
      const row = (topPx + y) * canvas.width + leftPx;
      for (let x = 0; x < w; ++x) rgba[y * w + x] = this.palette[this.shown[row + x]];
    }
    context.putImageData(image, leftPx, topPx);
  },

  nextInput() {
    if (this.inputs.length > 0) return Promise.resolve(this.inputs.shift());
    return new Promise((resolve) => { this.inputWaiter = resolve; });
  },

  // Called before each run with the exit code of the last one (-1 at first).
  async nextRun(exitCode) {
    this.running = false;
    if (exitCode >= 0 && !this.leaving) this.finishSave(exitCode);
    this.leaving = false;
    this.inputs = [];
    if (this.nextOpen) {
      const { name, bytes, unsaved } = this.nextOpen;
      this.nextOpen = null;
      try { FS.unlink(name); } catch { /* there was no such file */ }
      if (bytes) FS.writeFile(name, bytes);
      this.run = { words: 2, name, unsaved };
    } else if (exitCode >= 0) {
      this.run = { words: 2, name: this.run.name, unsaved: false };
    }
    this.savedCodes = null;
    this.running = true;
    return this.run.words;
  },

  runName() { return this.run.name; },

  // The title of a failure's message box; its lines are on the page already.
  showTitle(title) { showMessage(title); },

  finishSave(exitCode) {
    if (exitCode !== 0) {
      showMessage(`${this.run.name} was not saved, so nothing was downloaded.`);
      return;
    }
    const bytes = FS.readFile(this.run.name);
    download(bytes, this.run.name);
    showMessage(`Saved ${this.run.name} (${bytes.length} bytes); the browser downloads it.`);
    this.unsaved = false;
    this.unsavedEntry = null;
    this.storeCodes();
  },

  // The bytes Esc would save now, or null between runs.
  currentCodes() {
    const buffer = Module._malloc(maxFileBytes);
    const count = Module._morvilka_page_codes(buffer, maxFileBytes);
    const codes = count < 0 ? null : bytesToText(HEAPU8.subarray(buffer, buffer + count));
    Module._free(buffer);
    return codes;
  },

  // Whether there are edits to save, kept in local storage while there are.
  noteCodes() {
    const codes = this.currentCodes();
    if (codes === null) return;
    if (this.savedCodes === null) this.savedCodes = this.run.unsaved ? '' : codes;
    this.unsaved = this.run.unsaved || codes !== this.savedCodes;
    this.unsavedEntry = this.unsaved ? { name: this.run.name, bytes: codes } : null;
    this.storeCodes();
  },

  // Local storage keeps this run's unsaved codes, else those still offered
  // back (one entry: the latest unsaved codes win).
  storeCodes() {
    const entry = this.unsavedEntry ?? this.offered;
    if (entry) {
      localStorage.setItem(storageKey, JSON.stringify(entry));
    } else {
      localStorage.removeItem(storageKey);
    }
  },

  // Key codes or packed pointer inputs for the program, in order.
  pushInputs(inputs) {
    if (inputs.length === 0) return;
    this.inputs.push(...inputs);
    this.keyPressedAt = performance.now();
    if (this.inputWaiter) {
      const resolve = this.inputWaiter;
      this.inputWaiter = null;
      resolve(this.inputs.shift());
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

  offerRestore(stored) {
    this.offered = stored;
    restoreOffer.hidden = stored === null;
    if (stored) document.getElementById('restore-name').textContent = stored.name;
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
  page.openNext({ name: file.name, bytes, unsaved: false });
}

document.addEventListener('keydown', (event) => {
  if (event.target instanceof HTMLSelectElement) return;
  if (isFullscreenToggle(event)) {
    event.preventDefault();
    if (!event.repeat) toggleFullscreen();
    return;
  }
  const codes = keyCodesOf(event);
  if (codes.length > 0 || event.altKey || event.ctrlKey) event.preventDefault();
  page.pushInputs(codes);
});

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
paletteChoice.addEventListener('change', () => {
  page.choosePalette(paletteChoice.value);
  canvas.focus();
});

document.getElementById('open').addEventListener('change', (event) => {
  const [file] = event.target.files;
  event.target.value = '';
  canvas.focus();
  if (file) openFile(file);
});
document.getElementById('save').addEventListener('click', () => {
  canvas.focus();
  page.pushInputs([escKeyCode]);
});
document.getElementById('picture').addEventListener('click', () => {
  canvas.focus();
  downloadPicture();
});
document.getElementById('table').addEventListener('click', () => {
  canvas.focus();
  downloadTable();
});
document.getElementById('restore-yes').addEventListener('click', () => {
  const { name, bytes } = page.offered;
  canvas.focus();
  if (page.openNext({ name, bytes: textToBytes(bytes), unsaved: true })) page.offerRestore(null);
});
document.getElementById('restore-no').addEventListener('click', () => {
  page.offerRestore(null);
  page.storeCodes();
  canvas.focus();
});

window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => {
  event.preventDefault();
  const [file] = event.dataTransfer.files;
  if (file) openFile(file);
});
window.addEventListener('beforeunload', (event) => {
  if (!page.unsaved) return;
  event.preventDefault();
  event.returnValue = '';
});
window.addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', () => {
  document.body.classList.toggle('fullscreen', document.fullscreenElement !== null);
  fitCanvas();
});

const storedCodes = readStoredCodes();
if (storedCodes) page.offerRestore(storedCodes);
fitCanvas();
canvas.focus();

window.Module = { page, print: showMessage, printErr: showMessage };
})();
