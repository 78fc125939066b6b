// The status line, a live region that a screen reader reads: where the
// editor is, or what it asks, after every input, and before that what the
// input changed.
import { codesNow, pointerFlag, pointerKinds } from './bridge.js';
import { codesState } from './recovery.js';

const changeLine = document.getElementById('change');
const statusLine = document.getElementById('status');
// The status line's two texts, changed in place after every input.
const changeText = changeLine.appendChild(document.createTextNode(''));
const statusText = statusLine.appendChild(document.createTextNode(''));

// What the inputs of one event do, said before the editor's status:
// `record` is the current record before them, when known. A click's words
// wait for what it did (clickWords).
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

const said = {
  lastChange: null,                    // what the inputs of the last event did, until the status says it
  statusRecord: null,                  // the current record as the status last said
};

// The inputs of one event, given to the program: what they did is said with
// the status that follows them.
export function inputsGiven(inputs) {
  said.lastChange = describeInputs(inputs, said.statusRecord);
}

// What a click did, from the current record before it (`before`) and after
// (`after`), and the codes before it: a legend row set the type of the
// record it was at, as its digit does, or a marker was chosen, or nothing.
function clickWords(before, after) {
  if (before === null || after === null) return '';
  const set = codesNow()?.[before];
  if (set !== undefined && set !== codesState.notedCodes?.[before]) return `Record ${before} set to type ${set - digitZero}.`;
  return after === before ? nothingChanged : `Record ${after} chosen.`;
}

// The program's status, without the title that starts it (the page's title
// and its bar show that); the live region around it says first what the
// input changed.
export function showStatus(text) {
  const titled = `${document.title} - `;
  const where = text.startsWith(titled) ? text.slice(titled.length) : text;
  const record = recordInStatus(where);
  const words = said.lastChange === clickPending ? clickWords(said.statusRecord, record) : said.lastChange;
  const change = words ? `${words} ` : '';
  if (changeText.data !== change) changeText.data = change;
  if (statusText.data !== where) statusText.data = where;
  said.lastChange = null;
  said.statusRecord = record;
}

// The program passes on its status only when it changed: once the inputs of
// an event are all taken without a status, they changed nothing, and the
// word said before goes.
export function inputsTaken() {
  if (said.lastChange === null) return;
  const change = said.lastChange ? `${nothingChanged} ` : '';
  if (changeText.data !== change) changeText.data = change;
  said.lastChange = null;
}
