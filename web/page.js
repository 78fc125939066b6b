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

// Keys go to the program's PC keyboard table, the window's too (see
// morvilka_page_key in backend_page.cpp): the key's place on the keyboard
// (KeyboardEvent.code), what it types (key), and the modifiers held packed
// into one number.
const modifierBits = { shift: 1, ctrl: 2, alt: 4, altGr: 8, numLock: 16 };
const keyText = new TextEncoder();

// The codes of one key press, in order (an empty list for a key that gives
// none), or null for a key that toggles full screen.
function keyCodesOf(event) {
  const modifiers = (event.shiftKey ? modifierBits.shift : 0) | (event.ctrlKey ? modifierBits.ctrl : 0) |
    (event.altKey ? modifierBits.alt : 0) | (event.getModifierState('AltGraph') ? modifierBits.altGr : 0) |
    (event.getModifierState('NumLock') ? modifierBits.numLock : 0);
  const code = keyText.encode(`${event.code}\0`);
  const key = keyText.encode(`${event.key}\0`);
  const codesRoom = 2;
  const buffer = Module._malloc(code.length + key.length + codesRoom);
  HEAPU8.set(code, buffer);
  HEAPU8.set(key, buffer + code.length);
  const codesAt = buffer + code.length + key.length;
  const count = Module._morvilka_page_key(buffer, buffer + code.length, modifiers, codesAt);
  const codes = count < 0 ? null : Array.from(HEAPU8.subarray(codesAt, codesAt + count));
  Module._free(buffer);
  return codes;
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
  // Until the program's runtime is there, the browser keeps its keys.
  if (!Module._morvilka_page_key) return;
  const codes = keyCodesOf(event);
  if (codes === null) {
    event.preventDefault();
    if (!event.repeat) toggleFullscreen();
    return;
  }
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
