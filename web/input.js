// Input: the browser's keys, pointer, wheel and touch events and the pad's
// buttons, turned into the inputs the window sends, queued until the
// program takes them.
import {
  keyCodes, modifierBits, packPointer, pointerKinds, programRuns,
} from './bridge.js';
import { inputsGiven, inputsTaken } from './status.js';
import { canvas, toggleFullscreen } from './view.js';

export const escKeyCode = 27;

export const queue = {
  inputs: [],                          // inputs not yet taken
  waiter: null,                        // takes the input the program waits for
  keyPressedAt: 0,                     // when the event of the inputs not yet shown came
};

// Key codes or packed pointer inputs for the program, in order; the event
// that gave them came at `eventAt`.
export function pushInputs(inputs, eventAt = performance.now()) {
  if (inputs.length === 0) return;
  inputsGiven(inputs);
  queue.inputs.push(...inputs);
  queue.keyPressedAt = eventAt;
  if (queue.waiter) {
    const take = queue.waiter;
    queue.waiter = null;
    take(queue.inputs.shift());
  }
}

// Hands the program its next input through `take`: at once when one is
// waiting, else from the event that brings one (pushInputs), so that the
// program handles it before that event's handler returns.
export function nextInput(take) {
  if (queue.inputs.length === 0) inputsTaken();
  if (queue.inputs.length > 0) {
    take(queue.inputs.shift());
  } else {
    queue.waiter = take;
  }
}

// Inputs given but not taken are dropped.
export function dropInputs() { queue.inputs = []; }

// What one key press gives (keyCodes); the table gives the same for the
// same key, text and modifiers, so each is asked once.
const keyCodesKnown = new Map();   // `${modifiers} ${code} ${key}` -> { codes, editorActs } or null
function keyCodesOf(event) {
  const modifiers = (event.shiftKey ? modifierBits.shift : 0) | (event.ctrlKey ? modifierBits.ctrl : 0) |
    (event.altKey ? modifierBits.alt : 0) | (event.getModifierState('AltGraph') ? modifierBits.altGr : 0) |
    (event.getModifierState('NumLock') ? modifierBits.numLock : 0);
  const known = `${modifiers} ${event.code} ${event.key}`;
  if (!keyCodesKnown.has(known)) keyCodesKnown.set(known, keyCodes(event.code, event.key, modifiers));
  return keyCodesKnown.get(known);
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

// Keys go to the program while the chart has the focus, or while nothing
// has it (a first-time visitor types at once); every other control keeps
// the browser's keys, and Tab always moves the focus.
function keysGoToProgram(event) {
  const focused = document.activeElement;
  return (focused === canvas || focused === null || focused === document.body) && event.key !== 'Tab';
}

function pushPointer(kind, event) {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  pushInputs([packPointer(kind, x, y)]);
}

export function listenForInput() {
  document.addEventListener('keydown', (event) => {
    const eventAt = performance.now();
    // Until the program's runtime is there, the browser keeps its keys.
    if (!programRuns() || !keysGoToProgram(event)) return;
    const pressed = keyCodesOf(event);
    if (pressed === null) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    const forTheEditor = pressed.codes.length > 0 || event.altKey || event.ctrlKey;
    if (forTheEditor && !isBrowserShortcut(event, pressed)) event.preventDefault();
    pushInputs(pressed.codes, eventAt);
  });

  // A click or a tap: a tap on a marker selects it as a click does.
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    canvas.focus();
    pushPointer(event.button === 0 ? pointerKinds.left : pointerKinds.other, event);
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // One wheel input per event; a notch towards the user (down) steps forward.
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    if (event.deltaY !== 0) pushPointer(event.deltaY > 0 ? pointerKinds.wheelDown : pointerKinds.wheelUp, event);
  }, { passive: false });

  // The pad: the editor's keys as buttons, for touch screens. A button keeps
  // the focus, so that Enter or Space presses it again. Its Save button is
  // the files' (files.js).
  for (const button of document.querySelectorAll('#pad button[data-codes]')) {
    button.addEventListener('click', () => pushInputs(button.dataset.codes.split(' ').map(Number)));
  }
}
