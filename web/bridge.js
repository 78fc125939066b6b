// The bridge to the program: the page's calls into it, through what
// src/driver/main_page.cpp and src/backend/backend_page.cpp export, with
// the program's memory in between, and how inputs are packed for it. The
// other way, what the program calls on the page, is the object Module.page
// (page.js). The runtime (morvilka.js) keeps the program's memory and
// exports in globals; only this file uses them.
import { bytesToText } from './bytes.js';

// Pointer input goes to the program packed into one number (see
// backend_page.cpp): flag + kind * 2^20 + y * 2^10 + x.
const pointerFlag = 1 << 30;
export const pointerKinds = { left: 0, other: 1, wheelUp: 2, wheelDown: 3 };
export const packPointer = (kind, x, y) => pointerFlag + kind * (1 << 20) + y * (1 << 10) + x;
// Full screen begun or ended: the status line hidden or shown again.
export const statusSightInput = 1 << 29;

// The screen pixel of the marker nearest to (x, y) within `radiusPx`
// screen pixels, as { x, y }; null when there is none.
export function nearestMarker(x, y, radiusPx) {
  const packed = Module._morvilka_page_nearest_marker(x, y, radiusPx);
  return packed < 0 ? null : { x: packed % (1 << 10), y: Math.floor(packed / (1 << 10)) };
}

// The modifiers held at a key press, packed into one number (see
// morvilka_page_key in backend_page.cpp).
export const modifierBits = { shift: 1, ctrl: 2, alt: 4, altGr: 8, numLock: 16 };

const maxFileBytes = 256;   // a position file has at most 190 bytes; this leaves room
const keyText = new TextEncoder();

// Whether the program's runtime is there to be called.
export const programRuns = () => Boolean(window.Module?._morvilka_page_key);

export const reserve = (byteCount) => Module._malloc(byteCount);
export const release = (address) => Module._free(address);
// The program's memory as bytes and as 32-bit words; it never grows, so
// views of it stay valid.
export const memoryBytes = () => HEAPU8;
export const memoryWords = () => HEAPU32;
// The program's in-memory file system.
export const programFiles = () => FS;

// The codes of one key press from the program's PC keyboard table, the
// window's too: the key's place on the keyboard (KeyboardEvent.code), what
// it types (key) and the modifiers held. { codes, editorActs }: its codes in
// order (none for a key that gives none) and whether the editor does
// something with them; null for a key that toggles full screen.
export function keyCodes(code, key, modifiers) {
  const codeBytes = keyText.encode(`${code}\0`);
  const keyBytes = keyText.encode(`${key}\0`);
  const codesRoom = 2;
  const buffer = reserve(codeBytes.length + keyBytes.length + codesRoom);
  HEAPU8.set(codeBytes, buffer);
  HEAPU8.set(keyBytes, buffer + codeBytes.length);
  const codesAt = buffer + codeBytes.length + keyBytes.length;
  const count = Module._morvilka_page_key(buffer, buffer + codeBytes.length, modifiers, codesAt);
  const pressed = count < 0 ? null : {
    codes: Array.from(HEAPU8.subarray(codesAt, codesAt + count)),
    editorActs: Module._morvilka_page_editor_acts(codesAt, count) === 1,
  };
  release(buffer);
  return pressed;
}

// Bytes the program writes through a copy-out call (main_page.cpp): the
// call is made again when the first buffer was too small; null between runs.
function programBytes(call) {
  let capacity = 65536;
  for (;;) {
    const buffer = reserve(capacity);
    const length = call(buffer, capacity);
    const bytes = length < 0 || length > capacity ? null : HEAPU8.slice(buffer, buffer + length);
    release(buffer);
    if (length <= capacity) return bytes;
    capacity = length;
  }
}

// What `use` returns given the strings as C strings in the program's memory.
function withStrings(strings, use) {
  const addresses = strings.map((text) => {
    const bytes = new TextEncoder().encode(text);
    const address = reserve(bytes.length + 1);
    HEAPU8.set(bytes, address);
    HEAPU8[address + bytes.length] = 0;
    return address;
  });
  const result = use(...addresses);
  addresses.forEach(release);
  return result;
}

// The chart of the codes being edited as the program's own SVG (what
// --render=SVG_NAME writes for the file `name`), in the palette of that
// number; null between runs.
export function pictureBytes(name, svgName, paletteIndex) {
  return withStrings([name, svgName], (nameAt, svgNameAt) => programBytes((buffer, capacity) =>
    Module._morvilka_page_picture(nameAt, svgNameAt, paletteIndex, buffer, capacity)));
}

// Gives the program the pattern's notes as a sidecar's JSON text (what
// --eye, --name and --types say on the command line); false when it is no
// sidecar the program takes.
export const setNotes = (json) => withStrings([json], (jsonAt) => Module._morvilka_page_notes(jsonAt) === 0);

// The window's title of the run going on, as the program gives it with the
// notes it has now (whole), or only its words naming the pattern and its eye
// ('' when neither is known); null between runs.
export function programTitle(whole) {
  const bytes = programBytes((buffer, capacity) => Module._morvilka_page_title(whole ? 1 : 0, buffer, capacity));
  return bytes && new TextDecoder().decode(bytes);
}

// What --export=NAME.csv writes for the codes being edited; null between runs.
export const tableBytes = () => programBytes((buffer, capacity) => Module._morvilka_page_table(buffer, capacity));

// The standard grids as `morvilka --preset=list` prints them: [{ name, points }].
export function programGrids() {
  const text = bytesToText(programBytes((buffer, capacity) => Module._morvilka_page_grids(buffer, capacity)));
  return text.split('\n').filter((line) => line !== '').map((line) => {
    const [name, points] = line.split(/ +/);
    return { name, points: Number(points) };
  });
}

// The position file of the standard grid `name` as `morvilka --preset=NAME`
// saves it (with leftEye, with --mirror), and the line that run says of its
// points: { bytes, said }; null between runs.
export function presetPattern(name, leftEye) {
  return withStrings([name], (nameAt) => {
    const bytes = programBytes((buffer, capacity) =>
      Module._morvilka_page_preset(nameAt, leftEye ? 1 : 0, buffer, capacity));
    const said = programBytes((buffer, capacity) => Module._morvilka_page_preset_said(nameAt, buffer, capacity));
    return bytes && said ? { bytes, said: bytesToText(said) } : null;
  });
}

// What `morvilka --import=TABLE --report=REPORT NAME.dat` saves as NAME.dat
// for the files `tableName` and `reportName` of the program's current
// folder, with the `settings` { snap, fill, oneToOne } as --snap (the text
// of its value; '' for none), --fill (0 to 6; -1 for none) and
// --assign=one-to-one: the bytes, the report written beside the table; null
// when the table was refused (the program said why), the report was not
// written, or between runs.
export function importedCodes(tableName, reportName, settings) {
  return withStrings([tableName, reportName, settings.snap], (tableAt, reportAt, snapAt) =>
    programBytes((buffer, capacity) => Module._morvilka_page_import(tableAt, reportAt, snapAt, settings.fill,
      settings.oneToOne ? 1 : 0, buffer, capacity)));
}

// The bytes Esc would save now, as a view of the program's memory; null
// between runs.
let codesAt = 0;
export function codesNow() {
  codesAt ||= reserve(maxFileBytes);
  const count = Module._morvilka_page_codes(codesAt, maxFileBytes);
  return count < 0 || count > maxFileBytes ? null : HEAPU8.subarray(codesAt, codesAt + count);
}

// What the editing loop's last step did (EditingStep in the program):
// { record, eccentricityDeg, directionDeg, typeCode, changedRecord,
// changedType, change (its name: 'set', 'forward', 'nothing', ...),
// changeWords ('Forward.', '' when there is nothing to say), placeWords
// (where the editor is, or what it asks) }; null between runs.
const stepTextBytes = 160;
const stepNumbers = ['record', 'eccentricityDeg', 'directionDeg', 'typeCode', 'changedRecord', 'changedType'];
const stepTexts = ['change', 'changeWords', 'placeWords'];
const stepText = new TextDecoder();
let stepAt = 0;
export function lastStep() {
  stepAt ||= reserve(8 * stepNumbers.length + stepTextBytes * stepTexts.length);
  const textsAt = stepAt + 8 * stepNumbers.length;
  if (Module._morvilka_page_step(stepAt, textsAt, stepTextBytes) < 0) return null;
  const numbers = new Float64Array(HEAPU8.buffer, stepAt, stepNumbers.length);
  const step = Object.fromEntries(stepNumbers.map((name, index) => [name, numbers[index]]));
  stepTexts.forEach((name, index) => {
    const slot = HEAPU8.subarray(textsAt + index * stepTextBytes, textsAt + (index + 1) * stepTextBytes);
    step[name] = stepText.decode(slot.subarray(0, slot.indexOf(0)));
  });
  return step;
}

// The palettes the program has, in its order, the default first: name ->
// its 16 colours as the RGBA words ImageData holds.
export function programPalettes() {
  const palettes = new Map();
  const name = reserve(64);
  const rgb = reserve(48);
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
  release(name);
  release(rgb);
  return palettes;
}

// Colours a rectangle of the screen's colour numbers into its RGBA pixels
// (morvilka_page_rgba: compiled code does it many times faster).
export function colourRect(shownAt, rowPx, leftPx, topPx, widthPx, heightPx, paletteAt, rgbaAt) {
  Module._morvilka_page_rgba(shownAt, rowPx, leftPx, topPx, widthPx, heightPx, paletteAt, rgbaAt);
}
