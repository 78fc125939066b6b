// Input: the browser's keys, pointer, wheel and touch events and the pad's
// buttons, turned into the inputs the window sends, queued until the
// program takes them. A tap selects the nearest marker within reach of a
// finger; two fingers, or one on a zoomed chart, zoom and pan (zoom.js).
import {
  keyCodes, modifierBits, nearestMarker, packPointer, pointerKinds, programRuns, statusSightInput,
} from './bridge.js';
import { closeNotice, noticeShown } from './messages.js';
import { showLastStep } from './status.js';
import { canvas, toggleFullscreen } from './view.js';
import {
  magnify, panBy, showWhole, zoomAround, zoomed,
} from './zoom.js';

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
  queue.keyPressedAt = eventAt;
  queueInputs(inputs);
}

function queueInputs(inputs) {
  queue.inputs.push(...inputs);
  if (queue.waiter) {
    const take = queue.waiter;
    queue.waiter = null;
    take(queue.inputs.shift());
  }
}

// Hands the program its next input through `take`: at once when one is
// waiting, else from the event that brings one (pushInputs), so that the
// program handles it before that event's handler returns. Once it has taken
// them all, the status says what they did.
export function nextInput(take) {
  if (queue.inputs.length === 0) showLastStep();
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

// The screen pixel under a page point, or null off the chart.
function screenPixelAt(clientX, clientY) {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((clientY - box.top) * canvas.height / box.height);
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return null;
  return { x, y };
}

function pushPointer(kind, event) {
  const at = screenPixelAt(event.clientX, event.clientY);
  if (at) pushInputs([packPointer(kind, at.x, at.y)]);
}

// A finger's reach, in CSS pixels: a tap selects the nearest marker within it.
const tapReachPx = 24;
// A finger that moves less than this is a tap, not a drag.
const tapSlopPx = 10;

// A tap: a press on the nearest marker within reach, as a click on it is;
// with none in reach, a press where the finger was (a legend row).
function pushTap(clientX, clientY) {
  const at = screenPixelAt(clientX, clientY);
  if (!at) return;
  const box = canvas.getBoundingClientRect();
  const reachPx = Math.round(tapReachPx * canvas.width / box.width);
  const marker = nearestMarker(at.x, at.y, reachPx) ?? at;
  pushInputs([packPointer(pointerKinds.left, marker.x, marker.y)]);
}

// The fingers on the chart, by pointer id: where each is now, and whether
// the touch is still a tap (one finger that has not moved far).
const touch = { fingers: new Map(), tap: null };

function fingersApartPx() {
  const [a, b] = [...touch.fingers.values()];
  return Math.hypot(a.x - b.x, a.y - b.y);
}

function fingersMiddle() {
  const [a, b] = [...touch.fingers.values()];
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

function touchDown(event) {
  touch.fingers.set(event.pointerId, { x: event.clientX, y: event.clientY });
  touch.tap = touch.fingers.size === 1 ? { x: event.clientX, y: event.clientY } : null;
}

function touchMoved(event) {
  const finger = touch.fingers.get(event.pointerId);
  if (!finger) return;
  if (touch.fingers.size === 2) {
    const apartBefore = fingersApartPx();
    const middleBefore = fingersMiddle();
    finger.x = event.clientX;
    finger.y = event.clientY;
    const middle = fingersMiddle();
    if (apartBefore > 0) zoomAround(middle.x, middle.y, fingersApartPx() / apartBefore);
    panBy(middle.x - middleBefore.x, middle.y - middleBefore.y);
    return;
  }
  const dx = event.clientX - finger.x;
  const dy = event.clientY - finger.y;
  finger.x = event.clientX;
  finger.y = event.clientY;
  if (touch.tap && Math.hypot(event.clientX - touch.tap.x, event.clientY - touch.tap.y) > tapSlopPx) touch.tap = null;
  if (!touch.tap && zoomed()) panBy(dx, dy);
}

function touchUp(event) {
  if (!touch.fingers.delete(event.pointerId)) return;
  if (event.type === 'pointerup' && touch.tap && touch.fingers.size === 0) pushTap(touch.tap.x, touch.tap.y);
  if (touch.fingers.size === 0) touch.tap = null;
}

export function listenForInput() {
  document.addEventListener('keydown', (event) => {
    const eventAt = performance.now();
    // Until the program's runtime is there, the browser keeps its keys.
    if (!programRuns() || !keysGoToProgram(event)) return;
    // A key closes the box of the page's lines in full screen, and does
    // nothing else; Esc still saves.
    if (noticeShown()) {
      closeNotice();
      if (event.key !== 'Escape') {
        event.preventDefault();
        return;
      }
    }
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

  // A click acts at once; a touch once the finger is lifted, if it was a tap.
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    canvas.focus();
    if (event.pointerType === 'touch') {
      touchDown(event);
      return;
    }
    pushPointer(event.button === 0 ? pointerKinds.left : pointerKinds.other, event);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'touch') touchMoved(event);
  });
  for (const ending of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(ending, (event) => {
      if (event.pointerType === 'touch') touchUp(event);
    });
  }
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
  document.getElementById('magnify').addEventListener('click', magnify);
  document.getElementById('whole').addEventListener('click', showWhole);

  // Full screen hides the status line, so the editor asks on the chart
  // instead while it lasts: it is told of each change.
  document.addEventListener('fullscreenchange', () => {
    if (programRuns()) queueInputs([statusSightInput]);
  });
}
