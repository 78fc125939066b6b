// The pattern's notes beside the chart, shown by the Legend button: its
// name, its eye and the names of its types, a form whose rows are also the
// legend of the type colours in the chosen palette. What it holds goes to the program as a sidecar's JSON
// (bridge.js), as --name, --eye and --types would: the Picture is the
// figure the native program draws with that sidecar, and a save writes the
// sidecar beside the file. The form is kept for the next visit.
import { programTitle, setNotes } from './bridge.js';
import { showMessage } from './messages.js';
import { storage } from './storage.js';

const notesStorageKey = 'morvilka.notes';
const nameField = document.getElementById('pattern-name');
const eyeChoice = document.getElementById('pattern-eye');
const patternWordsShown = document.getElementById('pattern-words');
// The colour number of each type's square (0: a white dot, no colour).
const typeColourNumbers = [15, 5, 9, 3, 2, 14, 12];

// The legend's rows, one per type: its square, its code and its name's field.
const typeFields = typeColourNumbers.map((colour, type) => {
  const row = document.getElementById('legend-row').content.firstElementChild.cloneNode(true);
  const swatch = row.querySelector('.swatch');
  swatch.dataset.swatch = String(type);
  if (type === 0) swatch.classList.add('dot');
  row.querySelector('.type-code').textContent = String(type);
  const field = row.querySelector('input');
  field.dataset.typeName = String(type);
  field.setAttribute('aria-label', `Name of type ${type}`);
  document.getElementById('legend').append(row);
  return field;
});

// The form as a sidecar: only what it says.
function notesJson() {
  const notes = {};
  if (eyeChoice.value) notes.eye = eyeChoice.value;
  if (nameField.value) notes.name = nameField.value;
  const types = {};
  for (const field of typeFields) {
    if (field.value) types[field.dataset.typeName] = field.value;
  }
  if (Object.keys(types).length > 0) notes.types = types;
  return JSON.stringify(notes);
}

function giveNotes() {
  const json = notesJson();
  if (!setNotes(json)) {
    showMessage('A name may hold at most 40 characters and no control characters; the figure keeps the last ' +
      'names that fit.');
    return;
  }
  storage.set(notesStorageKey, json);
  showPatternTitle();
}

// The page's title and the bar name the pattern and its eye in the window
// title's words, as the program gives them with the notes it has now: the
// run's title was made before the notes of the last visit reached it.
export function showPatternTitle() {
  const title = programTitle(true);
  if (title === null) return;
  document.title = title;
  patternWordsShown.textContent = programTitle(false) ?? '';
}

// The legend's squares in the colours of `words`, the palette's RGBA words.
export function showLegendPalette(words) {
  for (const swatch of document.querySelectorAll('[data-swatch]')) {
    const colour = typeColourNumbers[Number(swatch.dataset.swatch)];
    const [r, g, b] = new Uint8Array(words.buffer, words.byteOffset + 4 * colour, 3);
    swatch.style.backgroundColor = `rgb(${r} ${g} ${b})`;
  }
}

// The notes of the last visit, given to the program once it runs.
export function offerNotes() {
  let kept = {};
  try {
    kept = JSON.parse(storage.get(notesStorageKey) ?? '{}') ?? {};
  } catch {
    kept = {};
  }
  nameField.value = typeof kept.name === 'string' ? kept.name : '';
  eyeChoice.value = kept.eye === 'right' || kept.eye === 'left' ? kept.eye : '';
  for (const field of typeFields) {
    const name = kept.types?.[field.dataset.typeName];
    field.value = typeof name === 'string' ? name : '';
  }
  giveNotes();
}

export function listenForNotes() {
  for (const control of [nameField, eyeChoice, ...typeFields]) control.addEventListener('change', giveNotes);
  // The Legend button shows the notes beside the chart, which then has less room, or hides them.
  const toggle = document.getElementById('notes-toggle');
  const notes = document.getElementById('notes');
  toggle.addEventListener('click', () => {
    notes.hidden = !notes.hidden;
    toggle.setAttribute('aria-expanded', String(!notes.hidden));
  });
}
