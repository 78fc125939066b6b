// The page around the program (morvilka.js, morvilka.wasm), and where to
// start reading it: the object Module.page below holds the calls the
// program makes (src/backend/backend_page.cpp), each handed to the module
// of its concern:
//   load.js      loading the program, saying what failed
//   bridge.js    the page's calls into the program, its memory
//   view.js      the screen on the canvas: palette, size, full screen
//   input.js     keys, pointer, touch and the pad, queued for the program
//   zoom.js      zoom and pan of the chart on touch screens
//   status.js    the status line: what the last step did, where the editor is
//   messages.js  the program's lines and the page's
//   files.js     the runs: opening, saving, the file in the program's memory
//   recovery.js  codes not saved kept in local storage and offered back
//   storage.js   local storage, where the browser allows it
//   figures.js   the palette menu, the Picture and Table buttons
//   notes.js     the pattern's name, eye and type names: the legend
//   grids.js     the standard grids a new file may start from
//   imports.js   a table imported as a new file, and its report
//   offline.js   the service worker (sw.js): offline use, updates
// Everything is private to the modules but the object Module, where the
// program's runtime looks.
import { loadProgram } from './load.js';
import {
  listenForFigures, offerPaletteMenu, palettes, startPalettes,
} from './figures.js';
import {
  listenForFiles, nextRun, openNext, runEnds, showFileName,
} from './files.js';
import { listenForGrids, offerGrids } from './grids.js';
import { listenForImports } from './imports.js';
import { listenForInput, nextInput, queue } from './input.js';
import { listenForNotice, showMessage } from './messages.js';
import { listenForNotes, offerNotes, showPatternTitle } from './notes.js';
import { keepForOffline } from './offline.js';
import {
  codesState, listenForLeaving, noteCodes, offerLeftCodes,
} from './recovery.js';
import { session } from './session.js';
import { shownStep } from './status.js';
import { canvas, present, startView } from './view.js';

const timing = { firstFrameAt: 0, keyToFrameMs: [] };

// Runs `work` once the browser has painted what is drawn now: in a task
// of its own after the next frame.
function afterFirstPaint(work) {
  requestAnimationFrame(() => setTimeout(work, 0));
}

// The program's side: what backend_page.cpp calls. The rest is the page's
// state, there to be looked at.
const page = {
  timing,
  settled: false,                      // what waits for the first frame is done

  open(title) {
    if (!palettes.known) startPalettes();
    document.title = title;
    showFileName();
    showPatternTitle();
  },

  present,

  // Once a frame's rectangles are all on the canvas: the codes kept for a
  // restore, and the frame's timing, up to where the browser may paint.
  frameShown() {
    noteCodes();
    const now = performance.now();
    if (!timing.firstFrameAt) {
      timing.firstFrameAt = now;
      afterFirstPaint(settle);
    }
    if (queue.keyPressedAt) timing.keyToFrameMs.push(now - queue.keyPressedAt);
    queue.keyPressedAt = 0;
  },

  // Full screen hides the status line with the bar.
  statusHidden() { return document.fullscreenElement !== null; },
  nextInput,
  nextRun,
  runName() { return session.run.name; },
  runEnds,
  // Whether this run goes on where the last one ended (after a save of the same file).
  runGoesOn() { return session.run.goesOn === true; },
  // The title of a failure's message box; its lines are on the page already.
  showTitle(title) { showMessage(title); },

  get run() { return session.run; },
  get running() { return session.running; },
  get inputs() { return queue.inputs; },
  get inputWaiter() { return queue.waiter; },
  get unsaved() { return codesState.unsaved; },
  get unsavedEntry() { return codesState.unsavedEntry; },
  get notedCodes() { return codesState.notedCodes; },
  get step() { return shownStep.step; },
};

// What the page does once the first chart is on the screen, so that it
// does not hold the chart back: the controls that need the program, the
// palette, notes and grid menus, the focus for keys, the codes of gone tabs offered back, the
// offline copy and updates.
function settle() {
  offerPaletteMenu();
  offerNotes();
  offerGrids();
  for (const control of document.querySelectorAll('[data-needs-program]')) control.disabled = false;
  if (document.activeElement === document.body) canvas.focus();
  offerLeftCodes(openNext);
  keepForOffline();
  page.settled = true;
}

listenForInput();
listenForNotice();
listenForFiles();
listenForFigures();
listenForNotes();
listenForGrids();
listenForImports();
listenForLeaving();
window.Module = { page, print: showMessage, printErr: showMessage };
loadProgram(window.Module);
startView();
