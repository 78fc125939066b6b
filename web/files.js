// Files: the runs the page hands the program, a new file first, then each
// file opened with the chooser or dropped on the page, as `morvilka NAME
// NAME` would open it. Esc (or the Save button) ends a run: the program
// saves through its own writer into its in-memory folder and the page hands
// those bytes to the browser (savedToBrowser), then edits the saved file on,
// at the same position and with the same undo history; Ctrl+Q twice drops
// the edits since the last save and edits the file as last saved. The
// sidecar the program saves beside the file (NAME.json: the pattern's name,
// eye and type names) goes to the browser as a second download when it
// changed.
import { programFiles } from './bridge.js';
import { sameBytes } from './bytes.js';
import { dropInputs, escKeyCode, pushInputs } from './input.js';
import { showMessage } from './messages.js';
import {
  codesSaved, codesState, downloadHanded, forgetNotedCodes, saveConfirmed,
} from './recovery.js';
import { session } from './session.js';
import { storage } from './storage.js';
import { canvas } from './view.js';

// The program's files live in a folder of their own in its in-memory file
// system, away from the folders the runtime keeps there (tmp, dev, ...).
const filesFolder = '/files';
const exitLeftUnsaved = 4;   // Ctrl+Q twice: the program wrote nothing
const fileNameShown = document.getElementById('file-name');
const dropTarget = document.getElementById('drop');

const ending = {
  leaving: false,                      // the run ends because another file was opened
  saveClicked: false,                  // the run ends by the Save button
  nextOpen: null,                      // { name, bytes or null, unsaved, takeOver } to run next
  lastSaved: null,                     // the file's bytes as opened or last saved; null: none (new, restored)
  unchangedSaid: false,                // an Esc with nothing changed was said since the last save
  lastNotes: null,                     // the sidecar's bytes last handed to the browser; null: none yet
  notesSaid: false,                    // where the notes go was said
};

// Whether `bytes`, saved now, are what the file held already, as opened or
// last saved (a new file's first save always makes it).
function unchangedSinceSaved(bytes) {
  return !session.run.unsaved && ending.lastSaved !== null && sameBytes(bytes, ending.lastSaved);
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

export function download(bytes, name) {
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

// Whether the page ends the run itself, to open another file: the program
// then takes every input as Esc.
export const runEnds = () => ending.leaving;

// The bar names the file of the run.
export function showFileName() { fileNameShown.textContent = session.run.name; }

// Called before each run with the exit code of the last one (-1 at first);
// resolves to the count of the run's words (its file's name once or twice).
export async function nextRun(exitCode) {
  session.running = false;
  if (exitCode < 0) enterFilesFolder();
  const leftUnsaved = exitCode === exitLeftUnsaved && !ending.leaving;
  if (leftUnsaved) dropUnsaved();
  const saved = exitCode >= 0 && !ending.leaving && !leftUnsaved ? await finishSave(exitCode) : true;
  ending.leaving = false;
  ending.saveClicked = false;
  dropInputs();
  if (ending.nextOpen) {
    const { name, bytes, unsaved, takeOver } = ending.nextOpen;
    ending.nextOpen = null;
    session.run = { words: 2, name: fileNameFor(name), unsaved, takeOver };
    ending.lastSaved = unsaved ? null : bytes;
    ending.lastNotes = null;
    placeFile(bytes);
  } else if (leftUnsaved) {
    session.run = { words: ending.lastSaved ? 2 : 1, name: session.run.name, unsaved: false };
    placeFile(ending.lastSaved);
  } else if (exitCode >= 0) {
    // The program wrote the file even when the browser then did not save
    // it: the next run reads those codes and goes on with the session.
    session.run = { words: 2, name: session.run.name, unsaved: !saved, goesOn: exitCode === 0 };
  }
  forgetNotedCodes();
  session.running = true;
  return session.run.words;
}

function enterFilesFolder() {
  try {
    programFiles().mkdirTree(filesFolder);
    programFiles().chdir(filesFolder);
  } catch (error) {
    showMessage(`The page could not make its folder for files (${fileError(error)}).`);
  }
}

// Puts the bytes of the file to run next in the in-memory folder (none
// when the browser could not read it), in place of an earlier one.
function placeFile(bytes) {
  const { name } = session.run;
  const folder = programFiles();
  try {
    if (folder.analyzePath(name).exists) folder.unlink(name);
    if (bytes) folder.writeFile(name, bytes);
  } catch (error) {
    showMessage(`The page could not hold ${name} in memory (${fileError(error)}).`);
  }
}

// Ctrl+Q twice: the edits since the last save are gone, also this tab's
// entry of them in local storage (a download's copy of the last save stays).
function dropUnsaved() {
  showMessage(`Left ${session.run.name} without saving; the edits since it was last saved are gone.`);
  codesSaved();
}

// After a run that saved: hands the file to the browser. Resolves to
// whether the codes are now saved (false keeps them as not saved); a plain
// download keeps a recovery copy, since the page cannot see it arrive.
async function finishSave(exitCode) {
  const { name } = session.run;
  if (exitCode !== 0) {
    showMessage(`${name} was not saved, so nothing was downloaded.`);
    return true;
  }
  let bytes = null;
  const clicked = ending.saveClicked;
  ending.saveClicked = false;
  try {
    bytes = programFiles().readFile(name);
  } catch (error) {
    showMessage(`${name} was saved, but the page could not read it back (${fileError(error)}). ` +
      'Its codes are kept as not saved.');
    return false;
  }
  const notes = notesToHand(name, clicked);
  // Esc with nothing changed hands the browser nothing, and says so once;
  // the Save button always saves.
  if (!clicked && unchangedSinceSaved(bytes)) {
    if (notes) {
      handNotes(name, notes);
      return true;
    }
    if (!ending.unchangedSaid) showMessage(`Nothing in ${name} changed since it was opened or saved, so nothing ` +
      'was downloaded; the Save button saves it anyway.');
    ending.unchangedSaid = true;
    return true;
  }
  ending.unchangedSaid = false;
  let outcome = '';
  try {
    outcome = await savedToBrowser(bytes, name, clicked);
  } catch (error) {
    const why = error?.name === 'AbortError' ? 'the save was cancelled' : `${error?.message ?? error}`;
    showMessage(`${name} was not saved: ${why}. Its codes are kept as not saved.`);
    return false;
  }
  saveConfirmed(name);
  ending.lastSaved = bytes;
  if (notes) handNotes(name, notes);
  if (outcome !== 'handed') {
    const renamed = outcome.savedAs && outcome.savedAs !== name ? ` as ${outcome.savedAs}` : '';
    showMessage(`Saved ${name} (${bytes.length} bytes)${renamed}.`);
  } else {
    downloadHanded(name, bytes);
    showMessage(`${name} (${bytes.length} bytes) went to the browser's downloads. The page cannot see ` +
      'whether the download arrives, ' + (storage.refusal
      ? 'and the browser keeps no data for it: leave the page only once the file is there.'
      : 'so it keeps these codes to offer back until a confirmed save or Discard.'));
  }
  codesSaved();
  return true;
}

// The bytes of the sidecar the save wrote beside `name` when they are to go
// to the browser: when they changed since they last went, or on the Save
// button; null for none, or no sidecar (nothing is known of the pattern).
function notesToHand(name, clicked) {
  const notesName = `${name}.json`;
  let notes = null;
  try {
    if (!programFiles().analyzePath(notesName).exists) return null;
    notes = programFiles().readFile(notesName);
  } catch (error) {
    showMessage(`${notesName} was saved, but the page could not read it back (${fileError(error)}).`);
    return null;
  }
  return clicked || ending.lastNotes === null || !sameBytes(notes, ending.lastNotes) ? notes : null;
}

// The sidecar as a download of its own, beside the codes' (a save dialog
// would need a second click).
function handNotes(name, notes) {
  download(notes, `${name}.json`);
  ending.lastNotes = notes;
  if (!ending.notesSaid) {
    showMessage(`The pattern's notes (its name, eye, description and type names) are in ${name}.json, ` +
      `a download of its own; keep it beside ${name}.`);
  }
  ending.notesSaid = true;
}

// Ends the run without a download and opens `request` next; false when
// the user would rather keep the unsaved edits.
export function openNext(request) {
  if (codesState.unsaved &&
      !confirm(`${session.run.name} has edits that were not saved. Open ${request.name} anyway?`)) {
    return false;
  }
  ending.nextOpen = request;
  if (session.running) {
    ending.leaving = true;
    dropInputs();
    pushInputs([escKeyCode]);
  }
  return true;
}

async function openFile(file) {
  let bytes = null;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    showMessage(`The browser could not read ${file.name} (${error.message}).`);
  }
  openNext({ name: file.name, bytes, unsaved: false, takeOver: null });
}

function saveClicked() {
  ending.saveClicked = true;
  pushInputs([escKeyCode]);
}

export function listenForFiles() {
  document.getElementById('open').addEventListener('change', (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    canvas.focus();
    if (file) openFile(file);
  });
  document.getElementById('save').addEventListener('click', () => {
    canvas.focus();
    saveClicked();
  });
  // The pad's Save keeps the focus, as its other buttons do (input.js).
  document.querySelector('#pad button[data-save]').addEventListener('click', saveClicked);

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
}
